// The executive's built-in commands; see xcommands.h.
#include "foundation/xcommands.h"

#include <cstring>
#include <string>
#include <vector>

#include "foundation/executive.h"
#include "foundation/funclist.h"
#include "foundation/textutil.h"
#include "interaction/winopen.h"
#include "pi/pihooks.h"
#include "screens/screenrec.h"
#include "screens/scropen.h"
#include "screens/winselect.h"
#include "sm_exec.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_install.h"
#include "sm_keys.h"
#include "sm_keysource.h"
#include "sm_menu.h"
#include "sm_msg.h"
#include "sm_msgbox.h"
#include "sm_msgs.h"
#include "sm_option.h"
#include "sm_window.h"
#include "zel/zelexec.h"
#include "zel/zelstmt.h"

namespace {

constexpr int kMsgBackground = 32992;
constexpr int kConfirmOptions = SM_MB_YESNO | SM_MB_ICONQUESTION;
constexpr const char* kSystemScreen = "ixsyswi";
constexpr const char* kGoFormScreen = "ixgfrmwi";
constexpr const char* kXcommandsSystemScript = "smsysmen";
constexpr const char* kMainMenu = "sm_main_menu";

bool xcommands_blank(char c) { return c == ' ' || c == '\t'; }

// The text after the first word (the command's name), blanks skipped.
const char* after_name(const char* text) {
    if (text == nullptr) return "";
    const char* p = text;
    while (xcommands_blank(*p)) ++p;
    while (*p != '\0' && !xcommands_blank(*p) && *p != '(') ++p;
    while (xcommands_blank(*p)) ++p;
    return p;
}

// Opens a library screen of the runtime at the cursor, without entry and exit
// processing around the open. 0 or the open's error.
int open_internal(const char* name) {
    // The previous setting is put back whether or not the open succeeded, so a call made while the
    // setting is already on does not switch it off for the outer caller.
    const int previous = scr_open_internal_set(1);
    const int result = sm_r_at_cur(name);
    scr_open_internal_set(previous);
    return result;
}

// ix_system reads the result as on only above 0, so a negative result counts as off when the item
// is put back.
int menu_item_active(const char* item) {
    return sm_n_mnitem_get_int(MNL_APPLIC, kXcommandsSystemScript, kMainMenu, item, MNI_ACTIVE);
}
void menu_item_activate(const char* item, int on) {
    sm_n_mnitem_change(MNL_APPLIC, kXcommandsSystemScript, kMainMenu, item, MNI_ACTIVE, on, nullptr);
}

int wselect_command(int n) { return sm_wselect(n); }
int winsize_command() { return sm_winsize(); }

int sleep_command(const char* text) {
    const char* p = text != nullptr ? text : "";
    // Null text is read as empty. Zero or a negative number returns at once as the command's
    // result, without sleeping; a positive one sleeps and returns 0.
    const long milliseconds = txt_strtol(&p, 0);
    if (milliseconds <= 0) return static_cast<int>(milliseconds);
    scr_sleep_hook(static_cast<int>(milliseconds));
    return 0;
}

int appclose_command() { return ix_appclose(nullptr); }

// Clears the background status a dialog command showed and tells the
// application manager (operation 2, with whether the alternate stack is in use).
void background_cleared() {
    sm_setbkstat("", 7);
    if (auto manager = scr_window_hooks().app_manager; manager != nullptr) manager(2, exec_alternate_stack() ? 1 : 0, nullptr);
}

// The window test of ix_exit: whether closing the screen ends its form.
bool window_test(ScreenRecord* s, int group) {
    // A base form, or the bottom screen, ends the form at once. Otherwise the walk goes down and
    // needs an unbroken run of one group: a window of group 3 over another of group 3 over a base
    // form of group 3 gives true, while an ungrouped window (-1) over that form gives false.
    // Submenus are stepped over.
    if ((s->flags & SCR_BASE_FORM) != 0 || s->below == nullptr) return true;
    for (ScreenRecord* w = s; w->below != nullptr; w = w->below) {
        if ((w->flags & SCR_SUBMENU) != 0) continue;
        ScreenRecord* below = w->below;
        if ((below->flags & SCR_BASE_FORM) != 0 && group >= 0 && below->window_group == group) return true;
        if (w->window_group < 0 || w->window_group != below->window_group) return false;
    }
    return true;
}

// True when the whole form stack is one group, so that leaving the top form would leave them all.
// Groups 2, 2, 2 pass; 1, 2, 2 fail at k = 1. With no entry or a single one there is nothing to
// compare and the result is true, even for an ungrouped form.
bool stack_test() {
    const int n = exec_stack_size();
    for (int k = n - 1; k > 0; --k) {
        const int group = exec_stack_group(k);
        if (group < 0 || group != exec_stack_group(k - 1)) return false;
    }
    return true;
}

}  // namespace

void xcmd_install() {
    static bool done = false;
    if (done) return;
    done = true;
    // Static, so the entries remain valid after this function returns.
    static const InstalledFunction kCommands[] = {
        {"ix_gotop", ifunc_of(ix_gotop), 0, 1, 0, 0},
        {"ix_system", ifunc_of(ix_system), 0, 1, 0, 0},
        {"ix_goform", ifunc_of(ix_goform), 0, 1, 0, 0},
        {"ix_exit", ifunc_of(ix_exit), 0, 1, 0, 0},
        {"ix_keys", ifunc_of(ix_keys), 0, 1, 0, 0},
        {"wselect(i)", ifunc_of(wselect_command), 0, 1, 0, 0},
        {"ix_mnutogl", ifunc_of(ix_mnutogl), 0, 1, 0, 0},
        {"ix_winsize()", ifunc_of(winsize_command), 0, 1, 0, 0},
        {"sm_sleep(s)", ifunc_of(sleep_command), 0, 0x28, 0, 0},
        {"ix_appclose()", ifunc_of(appclose_command), 0, 0x29, 0, 0},
    };
    int count = static_cast<int>(sizeof kCommands / sizeof kCommands[0]);
    sm_install(IK_PROTO_FUNCS, kCommands, &count);
}

// The result is 0 on every path; the decision travels in the pending key, EXEC_KEY_END to close
// and 0 to stay. ix_exit reads it back after calling here. On the alternate stack SPF5 is queued
// as input instead and no question is asked.
int ix_appclose(const char*) {
    // An application event hook speaks for the application: nothing is asked.
    const char* question = app_hook != nullptr ? nullptr : sm_msgfind(XCMD_MSG_APPCLOSE);
    zel_run_state(-1);
    if (exec_alternate_stack()) {
        ScrWindowHooks& h = scr_window_hooks();
        if (h.app_manager != nullptr) h.app_manager(1, -1, nullptr);
        sm_ungetkey(SPF5);
        exec_pending_key_set(0);
        return 0;
    }
    // Without a question the box is skipped and the application closes directly.
    if (question != nullptr && sm_message_box(question, nullptr, kConfirmOptions, nullptr) != SM_IDYES) {
        exec_pending_key_set(0);
        return 0;
    }
    exec_pending_key_set(EXEC_KEY_END);
    return 0;
}

int ix_exit(const char*) {
    ScreenRecord* s = scr_current();
    // Taken before anything is closed, so that closing the last window below is not mistaken for
    // an exit requested with no screen open.
    const bool none_at_start = s == nullptr;
    // A submenu is judged by the screen beneath it, whose group and flags then decide what is
    // closed.
    if (s != nullptr && (s->flags & SCR_SUBMENU) != 0 && s->below != nullptr) s = s->below;
    const int group = s != nullptr ? s->window_group : -1;
    const bool ends_form = s != nullptr && window_test(s, group);
    // Leaving would empty the form stack, so nothing is popped here; the pending key tells the
    // caller whether the application is to end.
    if (s != nullptr && ends_form && stack_test() && exec_close_last_allowed() == 0) {
        if (exec_base_level() < 0) ix_appclose(nullptr);
        return exec_pending_key();
    }
    if (s != nullptr && ends_form && exec_stack_size() > 0) {
        // Forms of one group leave together: with stack groups 1, 2, 2 both entries of group 2 are
        // popped and the form of group 1 is shown again. An ungrouped top form is popped alone.
        const int top_group = exec_stack_group(exec_stack_size() - 1);
        exec_stack_pop();
        while (top_group >= 0 && exec_stack_size() > 0 && exec_stack_group(exec_stack_size() - 1) == top_group)
            exec_stack_pop();
        if (exec_stack_size() > 0) {
            // Copied, so the name stays valid whatever sm_xform does to the stack.
            const std::string previous = exec_stack_name(exec_stack_size() - 1);
            sm_xform(previous.c_str());
            return 0;
        }
    }
    if (s != nullptr) {
        sm_close_window();
        if (group >= 0) {
            // Each close changes the window list, so the search starts again from the base with a
            // fresh position n. It ends when no window of the group is left, or when the one found
            // could not be made current; without that second condition the loop might never
            // finish.
            for (bool closed = true; closed;) {
                closed = false;
                int n = 0;
                for (ScreenRecord* w = scr_window_stack().base; w != nullptr; w = w->above, ++n) {
                    if (w->window_group != group) continue;
                    if (sm_wselect(n) >= 0 && scr_current() == w) {
                        sm_close_window();
                        closed = true;
                    }
                    break;
                }
            }
        }
    }
    if (none_at_start && scr_current() == nullptr && exec_alternate_stack()) ix_appclose(nullptr);
    return 0;
}

int ix_gotop(const char*) {
    if (exec_stack_size() == 0) return 0;
    const std::string bottom = exec_stack_name(0);
    sm_xform(bottom.c_str());
    return 0;
}

int ix_keys(const char* text) {
    const char* p = after_name(text);
    std::vector<int> keys;
    while (*p != '\0' && static_cast<int>(keys.size()) < XCMD_KEYS_MAX) {
        while (xcommands_blank(*p)) ++p;
        if (*p == '\0') break;
        if (*p == '"' || *p == '\'' || *p == '`') {
            const char quote = *p++;
            while (*p != '\0' && *p != quote) {
                // strchr also finds the terminating NUL, hence the separate test of p[1]. A
                // backslash before other characters is kept as a key itself.
                if (*p == '\\' && std::strchr("\"'`:\\", p[1]) != nullptr && p[1] != '\0') ++p;
                // Past the limit characters are still consumed up to the closing quote, but not
                // stored. The cast keeps bytes above 127 from becoming negative keys.
                if (static_cast<int>(keys.size()) < XCMD_KEYS_MAX) keys.push_back(static_cast<unsigned char>(*p));
                ++p;
            }
            if (*p == quote) ++p;
            continue;
        }
        std::string word;
        while (*p != '\0' && !xcommands_blank(*p)) word += *p++;
        const int key = sm_key_integer(word.c_str());
        // Words that give no positive key are dropped silently.
        if (key > 0) keys.push_back(key);
    }
    // Pushed back last key first, so that the first is read first: for "ab", b is pushed, then a.
    for (auto k = keys.rbegin(); k != keys.rend(); ++k) sm_ungetkey(*k);
    return 0;
}

int ix_mnutogl(const char* text) {
    const char* p = after_name(text);
    // Any other argument, or none, toggles.
    const int mode = (*p == 'M' || *p == 'm') ? IN_MENU : (*p == 'O' || *p == 'o') ? IN_DATA : IN_TOGL;
    sm_mnutogl(mode);
    ScreenRecord* s = scr_current();
    // Read after the switch, so the stack entry records the mode the form now has.
    if (s != nullptr && (s->flags & SCR_BASE_FORM) != 0 && exec_stack_size() > 0)
        exec_stack_top_menu_mode((s->flags & SCR_MENU) != 0);
    return 0;
}

int ix_system(const char*) {
    if (open_internal(kSystemScreen) != 0) return 0;
    ScreenRecord* window = scr_current();
    // Both states must be read before the items are switched off below, as they are restored from
    // here. sm_options is not saved and always ends up on.
    const int transaction = menu_item_active("sm_transaction");
    const int database = menu_item_active("sm_database");
    menu_item_activate("sm_options", 0);
    menu_item_activate("sm_transaction", 0);
    menu_item_activate("sm_database", 0);
    sm_setbkstat(sm_msg_get(kMsgBackground), 7);
    int key;
    do {
        key = inp_input_system();
    } while (key != EXIT && key != ABORT && key != CLWIN && key != EXEC_KEY_END && key != XMIT);
    std::string command;
    if (key == XMIT) {
        // Copied while the window is still open, since it is closed before the command runs.
        if (const char* value = sm_fptr(1)) command = value;
    }
    if (scr_current() == window) sm_close_window();
    if (key == XMIT) {
        // The command's output goes to the terminal, not to a message window.
        while (!command.empty() && command.back() == ' ') command.pop_back();
        // The old setting is kept for restoring after the command.
        const int message_window = sm_option(MESSAGE_WINDOW, 0);
        exec_control_string(("!" + command).c_str());
        sm_option(MESSAGE_WINDOW, message_window);
    }
    menu_item_activate("sm_options", 1);
    menu_item_activate("sm_transaction", transaction > 0 ? 1 : 0);
    menu_item_activate("sm_database", database > 0 ? 1 : 0);
    background_cleared();
    return 0;
}

int ix_goform(const char*) {
    // The status is set before the open, so the failure path has to clear it too.
    const bool background = xi_control_hook() == nullptr;
    if (background) sm_setbkstat(sm_msg_get(kMsgBackground), 7);
    if (open_internal(kGoFormScreen) != 0) {
        if (background) background_cleared();
        return -1;
    }
    ScreenRecord* window = scr_current();
    int key;
    do {
        key = sm_input(IN_AUTO);
    } while (key != CLWIN && key != EXIT && key != ABORT && key != XMIT);
    std::string name;
    int group = 0;
    if (key == XMIT) {
        if (const char* value = sm_n_fptr("sm_open_name")) name = value;
        group = sm_n_intval("sm_open_group");
    }
    if (scr_current() == window) sm_close_window();
    if (background) background_cleared();
    if (key != XMIT) return -1;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (name.empty()) return -1;
    // Group 1 turns the name orders into &orders, group 2 into &&orders; other values pass it
    // unchanged.
    const std::string control = group == 1 ? "&" + name : group == 2 ? "&&" + name : name;
    exec_control_string(control.c_str());
    return 0;
}
