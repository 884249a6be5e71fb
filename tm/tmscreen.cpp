// Screen transactions: the transaction a screen with table views gets
// without any code of the application.
//
// The screen manager reports screen entry, return to the top and close
// through request 5 of the request hook; sm_tm_scr_func turns them into
// commands: entry starts the transaction named after the screen ("3_orders"
// for the screen orders in window 3), a return to the top makes it current
// again, and closing finishes every transaction started on the screen. A
// screen whose root is "-none-" gets none. In SQL-listing mode entering a
// screen runs its whole transaction once (START, SELECT, SAVE, FINISH), so
// that every statement it would generate is listed, and closes the
// application.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "foundation/xcommands.h"
#include "screens/screenrec.h"
#include "sm_input.h"
#include "sm_menu.h"
#include "sm_tm.h"
#include "sm_window.h"
#include "tm/tm.h"
#include "tm/tmstyles.h"

namespace {

constexpr const char* kScreenCaller = "mkitso: sm_tm_scr_func";
constexpr const char* kNoRoot = "-none-";

int command(const char* format, const char* name) {
    char text[TM_SCREEN_NAME_SIZE + 16];
    std::snprintf(text, sizeof text, format, name);
    return sm_tm_command(text);
}

// The current transaction's name into buffer: 0, -6 without a current
// transaction, or another failure of sm_tm_pcopy.
int current_name(char* buffer) { return sm_tm_pcopy(TM_TRAN_NAME, buffer, TM_SCREEN_NAME_SIZE - 1); }

bool command_running() { return tm_command_state().in_progress; }

// The screen closes: every transaction started on it is finished. 0 or a
// failure code.
int screen_exit(const char* own_name) {
    char name[TM_SCREEN_NAME_SIZE];
    for (;;) {
        std::snprintf(name, sizeof name, "%s", own_name);
        if (tm_screen_transaction_find(name) == 0) return 0;
        char current[TM_SCREEN_NAME_SIZE] = "";
        const int read = current_name(current);
        if (read != 0 && read != DM_TM_ERR_NO_TRANSACTION) return read;
        if (command_running()) return DM_TM_ERR_IN_PROGRESS;
        if (read == DM_TM_ERR_NO_TRANSACTION || std::strcmp(current, name) != 0) {
            const int changed = command("change %s", name);
            if (changed != 0 && changed != DM_TM_ERR_NO_TRANSACTION) return 0;
        }
        sm_tm_command("finish");
        // A transaction that would not finish ends the loop rather than
        // being tried again and again.
        if (sm_tm_find_transaction(name) != nullptr) return 0;
    }
}

// The SQL-listing run of a screen just entered: its whole transaction once,
// then the screen and the application close.
void listing_run(bool started) {
    if (started) {
        if (sm_tm_command("SELECT") == 0) sm_tm_command("SAVE");
        sm_tm_command("FINISH");
    }
    if (ScreenRecord* screen = scr_current()) screen->flags &= ~SCR_ENTERED;
    sm_close_screen();
    ix_appclose(nullptr);
    tm_listing_callback = nullptr;
    tm_request_keep_screen();
}

int screen_entry(const char* name) {
    if (command_running()) return DM_TM_ERR_IN_PROGRESS;
    const int started = command("start %s", name);
    if (dm_tm_listing_sql() != 0) listing_run(started == 0);
    return 0;
}

// The screen is back on top: its transaction becomes current again.
int screen_expose(const char* name) {
    if (sm_tm_find_transaction(name) == nullptr) return 0;
    char current[TM_SCREEN_NAME_SIZE] = "";
    const int read = current_name(current);
    if (read != 0 && read != DM_TM_ERR_NO_TRANSACTION) return read;
    if (read == 0 && std::strcmp(current, name) == 0) return 0;
    if (command_running()) return DM_TM_ERR_IN_PROGRESS;
    if (command("change %s", name) == 0) tm_style_apply_current_menu();
    return 0;
}

}  // namespace

char* tm_screen_transaction_name(ScreenRecord* screen, char* buffer, int size) {
    if (buffer == nullptr || size < 1) return buffer;
    buffer[0] = '\0';
    if (screen == nullptr) return buffer;
    int window = 0;
    for (const ScreenRecord* below = screen->below; below != nullptr; below = below->below) ++window;
    // The name without its directory part (either separator).
    const std::string_view path = screen->name != nullptr ? screen->name : "";
    const size_t slash = path.find_last_of("/\\");
    const std::string base(slash == std::string_view::npos ? path : path.substr(slash + 1));
    std::snprintf(buffer, static_cast<size_t>(size), "%d_%s", window, base.c_str());
    for (char* p = buffer; *p != '\0'; ++p)
        if (std::isspace(static_cast<unsigned char>(*p))) *p = '_';
    return buffer;
}

int tm_screen_transaction_find(char* buffer) {
    if (buffer == nullptr) return 0;
    if (*buffer != '\0') {
        for (TmTransaction* t = tm_transactions(); t != nullptr; t = t->next)
            if (t->name == buffer) return 1;
    }
    ScreenRecord* screen = scr_current();
    for (TmTransaction* t = tm_transactions(); t != nullptr; t = t->next) {
        if (screen != nullptr && t->screen == screen) {
            std::snprintf(buffer, TM_SCREEN_NAME_SIZE, "%s", t->name.c_str());
            return 1;
        }
    }
    buffer[0] = '\0';
    return 0;
}

void tm_transaction_menu_follow() {
    char name[TM_SCREEN_NAME_SIZE] = "";
    const int open = tm_screen_transaction_find(name);
    sm_n_mnitem_change(MNL_APPLIC, "smsysmen", "sm_main_menu", "sm_transaction", MNI_ACTIVE, open, nullptr);
}

int sm_tm_scr_func(int context) {
    ScreenRecord* screen = scr_current();
    if (screen == nullptr || tv_first(screen) == nullptr) return 0;
    const char* root = tm_prop_get_screen(screen, DM_ROOT, 0);
    if (root != nullptr && std::strcmp(root, kNoRoot) == 0) return 0;
    char name[TM_SCREEN_NAME_SIZE];
    tm_screen_transaction_name(screen, name, sizeof name);
    int failure = 0;
    switch (context & (K_EXIT | K_ENTRY | K_EXPOSE)) {
        case K_EXIT: failure = screen_exit(name); break;
        case K_ENTRY: failure = screen_entry(name); break;
        case K_ENTRY | K_EXPOSE: failure = screen_expose(name); break;
        default: break;
    }
    if (failure != 0) {
        const char* text = tm_error_text(failure);
        sm_tm_error(kScreenCaller, text != nullptr ? text : "", nullptr, TM_EMSG);
    }
    return 0;
}
