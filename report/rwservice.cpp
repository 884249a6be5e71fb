// The report writer's runtime services; see rwservice.h.
#include "report/rwservice.h"

#include <cstring>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "foundation/errmsg.h"
#include "foundation/executive.h"
#include "foundation/install.h"
#include "foundation/osfile.h"
#include "interaction/inputloop.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "report/rwerror.h"
#include "report/rwevent.h"
#include "report/rwobject.h"
#include "screens/bits.h"
#include "screens/bundle.h"
#include "screens/fieldindex.h"
#include "screens/fonts.h"
#include "screens/itemref.h"
#include "screens/screenrec.h"
#include "screens/scropen.h"
#include "screens/widgetnew.h"
#include "sm_alloc.h"
#include "sm_bundle.h"
#include "sm_display.h"
#include "sm_exec.h"
#include "sm_install.h"
#include "sm_keys.h"
#include "sm_keysource.h"
#include "sm_msg.h"
#include "sm_msgs.h"
#include "sm_prop.h"
#include "sm_rw.h"
#include "sm_screen.h"
#include "sm_window.h"
#include "zel/calcvalue.h"
#include "zel/colon.h"
#include "zel/dbhook.h"
#include "zel/ufncall.h"
#include "zel/zelcall.h"
#include "zel/zelrec.h"

namespace {

// Bridges report code to the runtime: memory, colon-expanded texts, field references, Zel and
// installed functions, the database hook, bundles, windows and key polling. Failures mostly become
// codes on the error channel, with the offending text put into a context slot before the error is
// raised, while the return value tells the caller whether to go on. Bundle opening ends by
// fetching the first row, so later fetches continue from the second. The window and polling
// routines change hooks, key options and timers that the whole runtime shares, and put them back
// before they return.
constexpr int kOpenTellPi = 0x4000;
// Keys whose mappings the key polling sets to themselves.
constexpr int kKeyExit = 259;
constexpr int kKeyCloseWindow = 256;
constexpr int kKeyMapping = 2;

}  // namespace

// A size of 0 takes the same path as exhausted memory: the error is reported and null comes back.
// Callers must therefore ask for at least one byte, as rw_strndup does with its n + 1.
void* rw_alloc(size_t size) {
    void* block = size > 0 ? sm_fmalloc(size) : nullptr;
    if (block == nullptr) {
        rw_error(rw_code(1, RW_CTX_NONE, RW_MSG_MEMORY));
        return nullptr;
    }
    std::memset(block, 0, size);
    return block;
}

void rw_free(void* block) { sm_ffree(block); }

// A null text gives null without any error, so a null result alone does not mean that memory ran
// out. With length 3, "abcdef" is copied as "abc" into 4 bytes; with length 10, "ab" is copied
// whole into 3.
char* rw_strndup(const char* text, int length) {
    if (text == nullptr) return nullptr;
    // With a length the text need not be terminated within it.
    const size_t n = length >= 0 ? strnlen(text, static_cast<size_t>(length)) : std::strlen(text);
    auto* copy = static_cast<char*>(rw_alloc(n + 1));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, text, n);
    copy[n] = '\0';
    return copy;
}

// Code page 1252 (2252 in the Windows range 2250-2258), the code page the
// runtime keeps its text in.
int rt_charset_code = 2252;

int rw_syslib() { return rw_syslib_number(); }

// ---- Texts and files ------------------------------------------------------------------

namespace {

int g_output_position = 0;
// Owned here: a deep copy made by rw_global_set, which frees the former list when a new one is
// stored.
RwObject* g_appended_format = nullptr;
// Backs the pointer rw_options_value returns, so the next successful lookup overwrites a text a
// caller still holds.
std::string g_options;

}  // namespace

char* rw_fname_ext(const char* name, const char* extension) {
    return fname_make(name, "", extension, FNAME_REPLACE_EXT);
}

// A null text counts as success with no new block, so callers keep using their own text whenever
// *out is null. A block left in *out belongs to the caller and goes back through rw_free.
int rw_colon_expand(char** out, const char* text) {
    *out = nullptr;
    if (text == nullptr) return 0;
    const int status = zel_colon_expand(out, text, 0, 0, ZEL_COLONS_UNKNOWN, 0);
    if (status == 0) return 0;
    // Memory failure is told apart from a malformed text, because only the latter is reported with
    // the text as context.
    if (status == SM_MALLOC) {
        rw_error(rw_code(1, RW_CTX_NONE, RW_MSG_MEMORY));
        return -2;
    }
    rw_error_context(RW_SLOT_EXTRA, text);
    rw_error(rw_code(1, RW_CTX_CALL, RW_MSG_COLON));
    return -1;
}

const char* rw_options_value() {
    char buffer[256];
    ItemRef ref{};
    fld_ref_init(&ref);
    // The item wins only if it both resolves and yields its text; a failure in either step falls
    // through to the environment. The reference is released on both paths.
    if (fld_ref_resolve(&ref, "RWOPTIONS", 0, 0, 0, REF_READ) != nullptr && fld_ref_get_text(buffer, &ref) >= 0) {
        fld_ref_free(&ref, 0);
        g_options = buffer;
        return g_options.c_str();
    }
    fld_ref_free(&ref, 0);
    const char* env = std::getenv("RWOPTIONS");
    if (env == nullptr) return nullptr;
    // The environment text is copied as well, so the result has the same lifetime whichever source
    // it came from.
    g_options = env;
    return g_options.c_str();
}

// The result is the address of the variable itself. For number 2 that is a pointer to the list
// pointer, whereas rw_global_set takes the list pointer directly.
void* rw_global_get(int number) {
    if (number == 1) return &g_output_position;
    if (number == 2) return &g_appended_format;
    return nullptr;
}

void rw_global_set(int number, const void* value) {
    if (number == 1) {
        g_output_position = value != nullptr ? *static_cast<const int*>(value) : 0;
    } else if (number == 2) {
        // The old list is freed before the new one is copied, so value must not point into the
        // list already stored here.
        rw_tree_free(g_appended_format);
        g_appended_format = rw_tree_copy(static_cast<const RwObject*>(value));
    }
}

// ---- Field references -------------------------------------------------------------

int rw_item_resolve(const char* text, RwItem* item) {
    *item = RwItem{};
    char* expanded = nullptr;
    // An expansion failure has already been reported by rw_colon_expand; a null text returns 1
    // without a report.
    if (text == nullptr || rw_colon_expand(&expanded, text) != 0) return 1;
    // Points either into the block owned by this function or at the caller's text. That is why
    // expanded, and not reference, is freed at both exits below.
    const char* reference = expanded != nullptr ? expanded : text;
    item->expanded = expanded != nullptr ? 1 : 0;
    ItemRefParse parse{};
    const char* cursor = reference;
    const int parsed = fld_ref_parse(&parse, &cursor, 0, 0, 2);
    FieldRecord* field = nullptr;
    ScreenRecord* screen = scr_current();
    if (parsed == 0) {
        // A numeric reference gives the field number directly and still has to exist on the
        // screen. A name is looked up first, and the number of its first element is taken.
        if (parse.name_kind == REF_PARSE_NUMBER) {
            item->field = parse.number;
            field = scr_field_of(screen, parse.number);
        } else {
            field = scr_field_by_name(parse.name, screen);
            item->field = field != nullptr && field->elements != nullptr ? field->elements[0].field_number : 0;
        }
    }
    if (parsed != 0 || field == nullptr) {
        rw_error_context(RW_SLOT_EXTRA, reference);
        rw_error(rw_code(1, RW_CTX_OBJECT, RW_MSG_BREAK_FIELD));
        rw_free(expanded);
        return 1;
    }
    std::snprintf(item->name, sizeof item->name, "%s", parse.name);
    // Occurrences count from 1, and a reference without a subscript means the first one.
    item->occurrence = parse.subscript > 0 ? parse.subscript : 1;
    item->length = fld_value_length(field);
    // The reference counts characters from 1, the item from 0. For a field of length 10, start 3
    // with length 20 becomes sub_start 2 and is then clipped to sub_length 8.
    item->sub_start = parse.substring_start > 0 ? parse.substring_start - 1 : 0;
    item->sub_length = parse.substring_length > 0 ? parse.substring_length : item->length;
    // A start past the end is pulled back to the last character with nothing selected: start 15 in
    // a field of length 10 gives sub_start 9 and sub_length 0. The start thus stays inside any
    // field that is not empty.
    if (item->sub_start >= item->length) {
        item->sub_start = item->length > 0 ? item->length - 1 : 0;
        item->sub_length = 0;
    } else if (item->sub_start + item->sub_length > item->length) {
        item->sub_length = item->length - item->sub_start;
    }
    rw_free(expanded);
    return 0;
}

// ---- Calls ------------------------------------------------------------------------

namespace {

// Folds the three ways an entry can be unusable into null, so callers make one test before calling
// through the pointer.
const InstalledFunction* installed(int kind, const char* name) {
    const InstalledFunction* entry = inst_list_search(kind, name);
    return entry != nullptr && entry->state != IS_NOT_INSTALLED && entry->function != nullptr ? entry : nullptr;
}

void not_installed(const char* name) {
    rw_error_context(RW_SLOT_EXTRA, name);
    rw_error(rw_code(1, RW_CTX_CALL, RW_MSG_NOT_INSTALLED));
}

}  // namespace

// A procedure that succeeds with the value -1 also yields -1, with no error reported. The result
// alone therefore does not prove that the call failed.
int rw_zel_eval(const char* text) {
    if (text == nullptr || *text == '\0') return 0;
    CalcValue result{};
    const int status = zel_call_ctrl_value(text, &result);
    if (status != 0) {
        // On failure an integer result takes the place of the status as the cause. Causes -1 and
        // -2, and a status of -1, are reported; other failures quietly count as 0.
        const int code = (result.type & CALC_INTEGER) != 0 ? result.v.integer : status;
        // The integer has been read out by now, since freeing the value ends its use. The success
        // path below keeps the same order.
        calc_value_free(&result);
        if (code == -1 || code == -2 || status == -1) {
            rw_error(rw_code(1, RW_CTX_CALL, RW_MSG_CALL));
            return -1;
        }
        return 0;
    }
    const int value = (result.type & CALC_INTEGER) != 0 ? result.v.integer : 0;
    calc_value_free(&result);
    return value;
}

int rw_call_function(const char* text) {
    if (text == nullptr || *text == '\0') return 0;
    // The direct call needs the bare name to reach the end of the text and to equal it exactly. A
    // name followed by anything else, such as arguments, is left to rw_zel_eval.
    const int after_name = ufn_bare_name(text);
    if (text[after_name] == '\0' && std::strcmp(ufn_bare_name_text(), text) == 0) {
        InstalledFunction* entry = ufn_lookup(IK_CONTROL_FUNCS, text);
        if (entry != nullptr && entry->state != IS_NOT_INSTALLED && entry->function != nullptr) {
            // The call may change the current Zel frame's flags; the report's
            // own frame gets them back.
            ZelFrame* frame = zel_current_frame;
            const uint8_t flags = frame != nullptr ? frame->reason_flags : 0;
            const int result = static_cast<int>(ufn_call(IK_CONTROL_FUNCS, entry, 0, text));
            // The flags go back only if the same frame is current again; otherwise the saved
            // pointer might no longer refer to a live frame.
            if (frame != nullptr && zel_current_frame == frame) frame->reason_flags = flags;
            return result;
        }
    }
    return rw_zel_eval(text);
}

// The function is called through a cast, so whatever is installed under this name must take an int
// and a text and return an int. A -1 may be the function's own answer as well as the sign that it
// is missing.
int rw_call_hook_function(const char* name, int code, const char* text) {
    const InstalledFunction* entry = name != nullptr ? installed(IK_CONTROL_FUNCS, name) : nullptr;
    if (entry == nullptr) {
        not_installed(name != nullptr ? name : "");
        return -1;
    }
    return ufn_as<int (*)(int, const char*)>(entry->function)(code, text);
}

int rw_tm_command(const char* text) {
    const InstalledFunction* entry = installed(IK_PROTO_FUNCS, "sm_tm_command");
    if (entry == nullptr) {
        not_installed("sm_tm_command");
        return -1;
    }
    return ufn_as<int (*)(const char*)>(entry->function)(text);
}

int rw_tm_has_rows() {
    constexpr int kRowsFetched = 17;
    const InstalledFunction* entry = installed(IK_PROTO_FUNCS, "sm_tm_inquire");
    if (entry == nullptr) {
        not_installed("sm_tm_inquire");
        return 0;
    }
    // Any positive count becomes 1, so the result can be used as a plain yes or no.
    return ufn_as<int (*)(int)>(entry->function)(kRowsFetched) > 0 ? 1 : 0;
}

namespace {

int run_statement(const char* statement, int request, bool report) {
    // Without a hook the result is 0, the same as success; the failure shows only on the error
    // channel.
    if (zel_dbi_hook == nullptr) {
        rw_error(rw_code(1, RW_CTX_CALL, RW_MSG_NO_DBI));
        return 0;
    }
    void* text = const_cast<char*>(statement);
    // The check request goes first and can stop the statement. An answer other than 0 or
    // ZEL_DBI_CHECK_KEEP is returned at once, without an error even when report is true.
    const int check = zel_dbi_hook(ZEL_DBI_CHECK, text);
    if (check != 0 && check != ZEL_DBI_CHECK_KEEP) return check;
    const int status = zel_dbi_hook(request, text);
    if (status != 0 && report) {
        rw_error_context(RW_SLOT_DETAIL, statement);
        rw_error(rw_code(1, RW_CTX_DETAIL, RW_MSG_BAD_QUERY));
    }
    return status;
}

}  // namespace

int rw_dbms_run(const char* statement) { return run_statement(statement, ZEL_DBI_SQL, true); }
int rw_dbms_exec(const char* statement) { return run_statement(statement, ZEL_DBI_DBMS, false); }

int rw_bundle_open(const char* name, const char* destinations) {
    // Name "orders" with destinations "a, b" gives: bundle "orders" data a, b.
    const std::string statement =
        std::string("bundle \"") + (name != nullptr ? name : "") + "\" data " + (destinations != nullptr ? destinations : "");
    rw_error_context(RW_SLOT_DETAIL, statement.c_str());
    if (bnd_batch_bind(statement.c_str()) != 0) {
        rw_error(rw_code(1, RW_CTX_DETAIL, RW_MSG_BAD_BUNDLE));
        return SM_RW_INPUT_ERROR;
    }
    // The first row is delivered by the open itself, so a caller must use that row before asking
    // for the next. A bundle without rows already answers SM_RW_INPUT_END here.
    return rw_bundle_next(name);
}

int rw_bundle_next(const char* name) {
    const int delivered = bnd_batch_next(name != nullptr ? name : "");
    // The error is tested before the delivered count, so that a failed fetch is not mistaken for
    // the end of the bundle. It is shown as a message and does not go to the error channel.
    const int error = bnd_last_error();
    if (error != 0) {
        sm_qui_msg(sm_msg_get(error));
        return SM_RW_INPUT_ERROR;
    }
    return delivered > 0 ? SM_RW_INPUT_CONTINUE : SM_RW_INPUT_END;
}

int rw_bundle_close(const char* name) {
    // Success answers SM_RW_INPUT_END, because no row can follow a close.
    return sm_free_bundle(name != nullptr ? name : "") == 0 ? SM_RW_INPUT_END : SM_RW_INPUT_ERROR;
}

// ---- Windows ----------------------------------------------------------------------

namespace {

constexpr int kServicePropHidden = 123;

// A report screen opened as a window is hidden; its boxes that are not
// layout areas take the style numbers of their style names.
void hide_and_style(ScreenRecord* screen) {
    if (screen == nullptr) return;
    // Hiding leaves the screen's layout state as the open made it.
    const uint8_t layout = screen->layout_mode;
    // This property call acts on the current screen and not on the parameter, so screen has to be
    // the current one. rw_window_open passes scr_current().
    sm_prop_set_int(PR_CURSCREEN, kServicePropHidden, 1);
    screen->layout_mode = layout;
    for (BoxObject* box = screen->boxes; box != nullptr; box = box->next) {
        if ((box->flags & BOX_LAYOUT) != 0) continue;
        char name[256];
        if (edit_text(box->header.ext, EDIT_CODE_BOX_STYLE, name, sizeof name) < 0) continue;
        const int style = scr_box_style_lookup(name);
        // A negative lookup leaves the box's present style. Without the test, -1 would be stored
        // in the byte as 255.
        if (style >= 0) box->style = static_cast<uint8_t>(style);
    }
}

}  // namespace

int rw_window_open(const char* name, int flags) {
    const TmRequestHook saved_request = tm_request_hook;
    // The hook is global, so it is put back at the single exit below, also when the open fails.
    if ((flags & RW_OPEN_NO_CHANGE_HOOK) != 0) tm_request_hook = nullptr;
    // The literal 0x002 is the value of RW_OPEN_SELECT: selecting a window that is already open
    // creates no form to announce.
    const bool tell_pi = (flags & (RW_OPEN_NO_PI | 0x002)) == 0;
    ControlHook control = xi_control_hook();
    if (tell_pi && control != nullptr) control(PI_CTL_FORM_NEXT_PLAIN, 0, nullptr);
    int result = -1;
    switch (flags & 0xff) {
        case RW_OPEN_BY_NAME: result = sm_r_window(name, 0, 0); break;
        case RW_OPEN_IMAGE: result = sm_d_window(name, 0, 0); break;
        // A successful select may return a number other than 0. It is reduced to 0, since the
        // steps below test for exactly that.
        case RW_OPEN_SELECT: result = sm_n_wselect(name) == -1 ? -1 : 0; break;
        // An unknown low byte opens nothing and leaves the result at -1.
        default: break;
    }
    // Sent again after the open whatever its result, so the two calls stay paired even when no
    // window appeared.
    if (tell_pi && control != nullptr) control(PI_CTL_FORM_NEXT_PLAIN, 0, nullptr);
    if (result == 0 && (flags & kOpenTellPi) != 0 && control != nullptr) control(PI_CTL_FORM_GEOMETRY_MARK, 0, nullptr);
    // Runs only after success, because after a failed open scr_current() would still be the
    // caller's screen, and that one would be hidden.
    if (result == 0 && (flags & RW_OPEN_NO_HIDE) == 0 && !rw_in_editor()) hide_and_style(scr_current());
    tm_request_hook = saved_request;
    return result;
}

bool rw_in_editor() { return sm_inquire(I_INXFORM) != 0; }

int rw_window_close(int flags) {
    const TmRequestHook saved_request = tm_request_hook;
    if ((flags & RW_OPEN_NO_CHANGE_HOOK) != 0) tm_request_hook = nullptr;
    // The fonts cached on a report screen's objects belong to its window and
    // go with it.
    if (const ScreenRecord* screen = scr_current()) font_desc_free_by_owner(screen->window_id);
    const int result = sm_close_window();
    tm_request_hook = saved_request;
    return result;
}

// The screen must not be linked in the stack already, since both its links are overwritten. The
// returned screen is the previous current one, which need not have been the top.
ScreenRecord* rw_screen_push(ScreenRecord* screen) {
    WindowStack& stack = scr_window_stack();
    ScreenRecord* previous = stack.current;
    if (screen == nullptr) return previous;
    screen->below = stack.top;
    screen->above = nullptr;
    if (stack.top != nullptr) stack.top->above = screen;
    else stack.base = screen;
    stack.top = screen;
    stack.current = screen;
    return previous;
}

// Current becomes the new top, not the screen that rw_screen_push returned; a caller that needs
// that one must set it itself. The unlinked screen is neither closed nor freed.
ScreenRecord* rw_screen_pop() {
    WindowStack& stack = scr_window_stack();
    ScreenRecord* top = stack.top;
    if (top == nullptr) return nullptr;
    stack.top = top->below;
    if (stack.top != nullptr) stack.top->above = nullptr;
    else stack.base = nullptr;
    top->below = top->above = nullptr;
    stack.current = stack.top;
    return top;
}

namespace {

// The poll's timer: once the interval has passed it pushes back APP20,
// which ends the poll, unless a window the keys opened is still open, a menu
// of the menu manager is active or a key arrives within a tenth of a second;
// then the poll goes on and the timer fires again after the next interval.
//
// g_poll_window_open is the window-open flag: noted before every key read,
// true while a window above those of the poll's start is open.
bool g_poll_window_open = false;
int poll_timer(int) {
    // sm_keyhit(1) comes last because it waits; when a window or menu already keeps the poll
    // going, no tenth of a second is spent.
    if (g_poll_window_open || inp_system_menu_active() || sm_keyhit(1) != 0) return 0;
    sm_ungetkey(APP20);
    return -1;
}

}  // namespace

int rw_poll_keys(int interval) {
    if (xi_control_hook() == nullptr) sm_flush();
    if (sm_keyhit(0) == 0) return 0;
    // The keys act as at run time: the editor flag is off and the two
    // closing keys stand for themselves.
    const int saved_editor = sm_iset(I_INXFORM, 0);
    const int saved_exit = sm_keyoption(kKeyExit, kKeyMapping, kKeyExit);
    const int saved_close = sm_keyoption(kKeyCloseWindow, kKeyMapping, kKeyCloseWindow);
    // The window count at the start is the base line: above it the keys have opened something,
    // below it the window the poll began with is gone.
    const int start = scr_window_count();
    // Saved and not merely cleared, because a control string run below may itself start another
    // poll.
    const bool saved_window_open = std::exchange(g_poll_window_open, false);
    std::vector<InstalledFunction> saved_timers = inst_list_take(IK_KEY_TIMERS);
    // The interval is stored in one byte, so it is held within 1 to 255: 0 becomes 1 and 300
    // becomes 255. Without the upper limit 300 would wrap to 44.
    const InstalledFunction timer{"t", ufn_from(poll_timer), 0, 0,
                                  static_cast<unsigned char>(interval > 0 ? std::min(interval, 255) : 1), 0};
    int one = 1;
    sm_install(IK_KEY_TIMERS, &timer, &one);
    int key = 0;
    while (scr_window_count() >= start) {
        g_poll_window_open = scr_window_count() > start;
        key = sm_getkey();
        // As in the screen manager's key loop, the presentation layer turns
        // its events into keys: a menu choice becomes XCTL with its control
        // string pending, and an event that is no key becomes 0.
        if (ControlHook filter = xi_control_hook()) key = filter(CTL_KEY_FILTER, key, nullptr);
        // Nothing to act on, but the loop condition is tested again, as the event may have closed
        // a window.
        if (key == 0) continue;
        const char* control = sm_getxctrl(key, 0);
        if (control == nullptr || *control == '\0') control = sm_getxctrl(key, 1);
        if (control != nullptr && *control != '\0') {
            exec_control_string(control);
        } else if (key == kKeyExit || key == kKeyCloseWindow) {
            // If this closes the window the poll started in, the count drops below start and the
            // loop ends with the closing key as the result.
            sm_close_window();
        } else {
            break;
        }
    }
    // The poll's timer goes; the application's list is back.
    inst_list_restore(IK_KEY_TIMERS, std::move(saved_timers));
    g_poll_window_open = saved_window_open;
    sm_keyoption(kKeyExit, kKeyMapping, saved_exit);
    sm_keyoption(kKeyCloseWindow, kKeyMapping, saved_close);
    sm_iset(I_INXFORM, saved_editor);
    return key;
}
