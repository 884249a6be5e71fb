// The application executive; see executive.h.
#include "foundation/executive.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/alloc.h"
#include "foundation/errmsg.h"
#include "foundation/kvfile.h"
#include "foundation/kvrecord.h"
#include "foundation/setup.h"
#include "foundation/textutil.h"
#include "foundation/xcommands.h"
#include "interaction/help.h"
#include "interaction/winopen.h"
#include "pi/pihooks.h"
#include "screens/fieldindex.h"
#include "screens/screenrec.h"
#include "screens/scrfile.h"
#include "screens/scropen.h"
#include "screens/scrread.h"
#include "screens/winselect.h"
#include "sm_display.h"
#include "sm_exec.h"
#include "sm_field.h"
#include "sm_fio.h"
#include "sm_input.h"
#include "sm_install.h"
#include "sm_keys.h"
#include "sm_keysource.h"
#include "sm_menu.h"
#include "sm_msg.h"
#include "sm_option.h"
#include "sm_rw.h"
#include "sm_window.h"
#include "zel/colon.h"
#include "zel/ufncall.h"
#include "zel/zelexec.h"
#include "zel/zelstmt.h"

namespace {

// Runs an application from its control strings: a key is read, the string bound to it is found,
// and its first character decides whether a command, a window, a function or a form follows.
// sm_xtop sets up menus or the application manager, opens the first form and enters
// exec_main_loop; keys then pass through run_in_group and exec_control_string to
// run_control_string. One static ExecState holds the form stacks, default bindings, pending key
// and loop levels. The screen code comes in through exec_screen_hook, which loads and frees a
// screen's bindings and starts nested loops. A nested loop ends when the window stack drops below
// its base level.
constexpr int kMsgNoFormChange = 33221;
constexpr int kFormStackMenuMode = 2;

// What is needed to bring a form back as it was left: exec_stack_sync fills state and the menu
// flag while the form is open, and sm_xform applies them when the name is opened again.
struct FormEntry {
    std::string name;
    int group = -1;
    ExecFormState state;
    int flags = 0;
};

struct ExecState {
    std::vector<FormEntry> stacks[2];
    int selected = 0;          // 0 the normal stack, 1 the alternate one
    // 0 means none. The main loop serves it before it reads a key.
    int pending_key = 0;
    // -1 in the outermost loop. In a nested one it is the lowest screen level at which the loop
    // keeps running.
    int base_level = -1;
    int last_level = -1;       // the level last handled by the loop
    int window_group = -1;     // while a control string runs
    // An array ended by an entry with key 0, owned here and released by exec_ctrl_free.
    CtrlBinding* defaults = nullptr;
};

ExecState& ex() {
    static ExecState state;
    return state;
}

std::vector<FormEntry>& stack() { return ex().stacks[ex().selected]; }

bool no_form_change() { return sm_inquire(I_INXFORM) != 0; }

// Operations of the application-manager hook that the executive tells.
constexpr int kManagerKey = 1;          // a key read: non-zero when it took it
constexpr int kManagerBackground = 2;   // with whether the alternate stack is in use
constexpr int kManagerEnds = 3;         // non-zero: the application ends
constexpr int kManagerStart = 7;

// Operation of the application event hook (zel/zelstmt.h) when the
// application starts.
constexpr int kAppEventStart = 1;

// Tells the application-manager hook an operation; 0 when none is installed.
int tell_manager(int operation, int value) {
    auto manager = scr_window_hooks().app_manager;
    return manager != nullptr ? manager(operation, value, nullptr) : 0;
}
bool manager_installed() { return scr_window_hooks().app_manager != nullptr; }

// True means refused, with the message already shown; the callers then return 1 and change
// nothing.
bool refuse_in_no_form_change() {
    if (!no_form_change()) return false;
    sm_fqui_msg(kMsgNoFormChange, nullptr);
    return true;
}

// ---- Binding lists ----------------------------------------------------------------------

CtrlBinding* find_binding(CtrlBinding* list, int key) {
    // Key 0 ends the list, so it can never be bound. A null list counts as empty.
    for (CtrlBinding* b = list; b != nullptr && b->key != 0; ++b)
        if (b->key == key) return b;
    return nullptr;
}

size_t list_length(const CtrlBinding* list) {
    size_t n = 0;
    while (list != nullptr && list[n].key != 0) ++n;
    return n;
}

// The text and label in one block.
char* binding_block(std::string_view text, std::string_view label, char** label_out) {
    // Text and label share one allocation, so freeing the text frees the label too. "^go" with
    // label "Go" takes 3 + 1 + 2 + 1 = 7 bytes and the label starts at offset 4.
    const size_t size = text.size() + 1 + label.size() + 1;
    char* block = static_cast<char*>(sm_fmalloc(size));
    if (block == nullptr) return nullptr;
    std::memcpy(block, text.data(), text.size());
    block[text.size()] = '\0';
    char* label_at = block + text.size() + 1;
    std::memcpy(label_at, label.data(), label.size());
    label_at[label.size()] = '\0';
    *label_out = label.empty() ? nullptr : label_at;
    return block;
}

// Sets, replaces or, with an empty or null text, removes the binding of a key. The result is 0, or
// -5 when the block is too long or memory runs out.
int exec_ctrl_set(CtrlBinding** list, int key, const char* label, const char* text) {
    const std::string_view t = text != nullptr ? text : "";
    const std::string_view l = label != nullptr ? label : "";
    char* block = nullptr;
    char* label_at = nullptr;
    // The new block is made before the list is touched: a failure leaves the old binding in force,
    // and text may even point into the binding about to be replaced.
    if (!t.empty()) {
        if (t.size() + 1 + l.size() + 1 > EXEC_CTRL_MAX ||
            (block = binding_block(t, l, &label_at)) == nullptr) {
            sm_fqui_msg(SM_MALLOC, nullptr);
            return -5;
        }
    }
    if (CtrlBinding* b = find_binding(*list, key)) {
        sm_ffree(b->text);
        if (block != nullptr) {
            // The label is replaced along with the text, by null if none was given, because the
            // old one lay in the block just freed.
            b->text = block;
            b->label = label_at;
        } else {
            // end is the closing entry, so end - b entries include it. Removing the second of
            // three bindings moves two entries, the third binding and the end mark. The array
            // keeps its size.
            CtrlBinding* end = *list + list_length(*list);
            std::memmove(b, b + 1, static_cast<size_t>(end - b) * sizeof(CtrlBinding));
        }
        return 0;
    }
    // Removing a key that is not bound counts as success.
    if (block == nullptr) return 0;
    const size_t n = list_length(*list);
    // Two more than before: the new binding and the end mark. The copied entries keep their text
    // blocks, so just the old array is freed below, and pointers to its entries are no longer
    // valid.
    auto* grown = static_cast<CtrlBinding*>(sm_fmalloc((n + 2) * sizeof(CtrlBinding)));
    if (grown == nullptr) {
        sm_ffree(block);
        sm_fqui_msg(SM_MALLOC, nullptr);
        return -5;
    }
    if (n > 0) std::memcpy(grown, *list, n * sizeof(CtrlBinding));
    grown[n] = CtrlBinding{key, block, label_at};
    grown[n + 1] = CtrlBinding{0, nullptr, nullptr};
    sm_ffree(*list);
    *list = grown;
    return 0;
}

// Reads a type-32 record into the current screen's list. 0, or -1 for a
// record whose keys or blocks do not fit it.
int read_control_record(const ScrHookRecord* record) {
    ScreenRecord* screen = scr_current();
    if (screen == nullptr || record == nullptr || record->header == nullptr) return -1;
    const long header_size = record->header->short_form ? 6 : 12;
    const long body = record->header->length - header_size;
    if (body < 0) return -1;
    std::vector<uint8_t> bytes(static_cast<size_t>(body));
    if (body > 0 && kv_file_read(record->file, bytes.data(), body) != body) return -1;
    const size_t n = record->header->count;
    // The body starts with n two-byte keys, followed by n blocks in the same order, so the key
    // table has to fit first.
    if (2 * n > bytes.size()) return -1;
    size_t at = 2 * n;
    for (size_t k = 0; k < n; ++k) {
        // The high byte comes first: 1 and 44 make key 300.
        const int key = (bytes[2 * k] << 8) | bytes[2 * k + 1];
        if (at >= bytes.size()) return -1;
        const size_t length = bytes[at];
        // The length counts its own byte, so 0 cannot occur in a sound block and would not move
        // the position on.
        if (length == 0 || at + length > bytes.size()) return -1;
        const char* block = reinterpret_cast<const char*>(&bytes[at + 1]);
        const size_t room = length - 1;
        const size_t text_length = strnlen(block, room);
        std::string text(block, text_length);
        std::string label;
        // With length 8 and the bytes "^go", NUL, "Go", NUL, room is 7 and text_length 3; the
        // label starts 4 bytes in and is looked for in the last 3.
        if (text_length + 1 < room) label.assign(block + text_length + 1, strnlen(block + text_length + 1, room - text_length - 1));
        // A block with key 0 is stepped over, since 0 would end the list. When a binding fails,
        // those set before it stay.
        if (key != 0 && exec_ctrl_set(&screen->control_strings, key, label.c_str(), text.c_str()) != 0) return -5;
        at += length;
    }
    return 0;
}

// ---- The form stack ---------------------------------------------------------------------

FormEntry* stack_find(const char* name) {
    // The pointer leads into the vector, so it holds until the stack is next changed.
    for (FormEntry& e : stack())
        if (txt_name_cmp(e.name.c_str(), name) == 0) return &e;
    return nullptr;
}

// The first form on the window stack (from the top) of that name.
ScreenRecord* form_on_stack(const std::string& name) {
    for (ScreenRecord* s = scr_current(); s != nullptr; s = s->below)
        if ((s->flags & SCR_BASE_FORM) != 0 && s->name != nullptr && txt_name_cmp(s->name, name.c_str()) == 0)
            return s;
    return nullptr;
}

// Copies the live state of the top form into its stack entry. It has to run while that form is
// still open, which is why sm_xform and run_control_string call it before they change anything. If
// the form is not on the window stack, the entry keeps what it had.
void exec_stack_sync() {
    if (stack().empty()) return;
    FormEntry& top = stack().back();
    ScreenRecord* s = form_on_stack(top.name);
    if (s == nullptr) return;
    ExecFormState& state = top.state;
    if (ControlHook control = xi_control_hook()) {
        state.window.screen = s;
        control(PI_CTL_VIEWPORT_GET, 0, &state.window);
    }
    top.flags = (s->flags & SCR_MENU) != 0 ? (top.flags | kFormStackMenuMode) : (top.flags & ~kFormStackMenuMode);
    // 0 stands for no current field, and sm_xform moves to a field only when the number is above
    // 0.
    state.field = s->current_element != nullptr ? s->current_element->field_number : 0;
    if (s->view_first_line != VIEWPORT_UNSET && s->line_offset != VIEWPORT_UNSET) {
        const int lines = s->view_last_line - s->view_first_line + 1;
        const int columns = s->view_last_column - s->view_first_column + 1;
        state.viewport[0] = s->view_first_line + s->line_offset;
        state.viewport[1] = s->view_first_column + s->column_offset;
        state.viewport[2] = lines < s->lines ? lines : 0;
        state.viewport[3] = columns < s->columns ? columns : 0;
        state.viewport[4] = s->view_first_line;
        state.viewport[5] = s->view_first_column;
        state.viewport_known = true;
    }
    // The entry keeps the group the form was opened in (exec_stack_push), not
    // the group the form takes when its own control strings run: that one is
    // its level, 0 for every form, and would make all forms on the stack one
    // group that exit closes together.
}

// ---- Control strings ---------------------------------------------------------------------

// The colon-expanded text; the text itself when it has no references or the
// expansion fails (the failure has been reported).
std::string expanded(const char* text) {
    char* out = nullptr;
    if (zel_colon_expand(&out, text, 0, 0, ZEL_COLONS_UNKNOWN, 0) != 0 || out == nullptr) {
        sm_ffree(out);
        return text;
    }
    std::string result(out);
    sm_ffree(out);
    return result;
}

// The operating-system command of a "!" control string, expanded with the
// quoting of the system statement.
void run_command(const char* text) {
    // The command is what follows the '!'; a "!:cmd" is then the application's
    // whole command, as it stands.
    while (*text == ' ' || *text == '\t') ++text;
    if (*text == '!') ++text;
    char* out = nullptr;
    int error_position = 0;
    if (zel_expand_command(&out, text, 0, 0, ZEL_COLONS_UNKNOWN, 0, &error_position) != 0) {
        sm_ffree(out);
        return;
    }
    // If the expansion succeeds but gives no buffer, the text runs as it stands. The buffer is
    // freed after the shell call because command may point into it.
    const char* command = out != nullptr ? out : text;
    sm_shell(command, 1);
    sm_ffree(out);
}

// Copies an alternatives list "(...)" at *p up to its matching ")" (nested
// parentheses, quotes and backslash escapes respected); the cursor moves past
// it. At most 256 characters are kept.
std::string take_parenthesised(const char** p) {
    // For "(0 &msg;1 form(2))rest" the result is "0 &msg;1 form(2)" and the cursor stands at
    // "rest": the outer parentheses are dropped, the inner ones kept.
    const char* s = *p;
    int depth = 0;
    char quote = 0;
    std::string out;
    for (; *s != '\0'; ++s) {
        const char c = *s;
        if (quote != 0) {
            // The backslash and the character behind it are kept together, so an escaped quote
            // does not end the quoted part.
            if (c == '\\' && s[1] != '\0') {
                if (out.size() < 256) out += c;
                c == '\\' ? (void)++s : (void)0;
                if (out.size() < 256) out += *s;
                continue;
            }
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'' || c == '`') {
            quote = c;
        } else if (c == '(') {
            if (++depth == 1) continue;
        } else if (c == ')') {
            if (--depth == 0) {
                ++s;
                break;
            }
        } else if (c == '\\' && s[1] != '\0') {
            if (out.size() < 256) out += c;
            ++s;
        }
        // Past 256 characters the text is dropped but the scan goes on, so the cursor still ends
        // up behind the matching parenthesis. Without a match it stops at the end of the text.
        if (out.size() < 256) out += *s;
    }
    *p = s;
    return out;
}

// Splits an alternatives list at the ";" outside parentheses and quotes.
std::vector<std::string> split_alternatives(const std::string& list) {
    // Quotes, backslashes and parentheses stay in the items. "1 a;2 (b;c)" gives "1 a" and "2
    // (b;c)".
    std::vector<std::string> items;
    std::string item;
    int depth = 0;
    char quote = 0;
    for (size_t k = 0; k < list.size(); ++k) {
        const char c = list[k];
        if (quote != 0) {
            if (c == '\\' && k + 1 < list.size()) {
                item += c;
                item += list[++k];
                continue;
            }
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'' || c == '`') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            // A stray ")" takes the depth below zero, which is why the separator test below
            // accepts anything up to 0.
            --depth;
        } else if (c == ';' && depth <= 0) {
            items.push_back(item);
            item.clear();
            continue;
        }
        item += c;
    }
    // The last item has no separator after it. An empty list thus gives one empty item, which
    // choose_alternative skips.
    items.push_back(item);
    return items;
}

// The control string the result chooses, or an empty text.
std::string choose_alternative(const std::string& list, long result) {
    for (const std::string& item : split_alternatives(list)) {
        const char* p = item.c_str();
        while (*p == ' ' || *p == '\t') ++p;
        if (*p == '\0') continue;
        // An item without a number is taken whatever the result is, and the first match wins, so a
        // default belongs at the end. In "1 formA;2=&winB;formC" result 2 gives "&winB" and result
        // 7 gives "formC".
        bool chosen = true;
        if ((*p >= '0' && *p <= '9') || *p == '-' || *p == '+') {
            const long value = txt_strtol(&p, 0);
            while (*p == ' ' || *p == '\t' || *p == '=') ++p;
            chosen = value == result;
        }
        if (!chosen) continue;
        std::string text(p);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
        return text;
    }
    return {};
}

// Runs a "^" control string; returns the next control string to run (empty
// when none).
std::string executive_run_function(const char* text) {
    const char* p = text + 1;
    std::string alternatives;
    bool has_alternatives = false;
    // The optional list stands between the "^" and the call. It is taken off as written; just the
    // call behind it is expanded.
    if (*p == '(') {
        alternatives = take_parenthesised(&p);
        has_alternatives = true;
    }
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '\0') return {};
    const std::string call = expanded(p);
    InstalledFunction* entry = ufn_lookup(IK_CONTROL_FUNCS, call.c_str());
    // When the function is not installed nothing runs, and no alternative is chosen either.
    if (entry == nullptr) return {};
    const long result = static_cast<long>(ufn_call(IK_CONTROL_FUNCS, entry, 0, call.c_str()));
    if (has_alternatives) {
        std::string next = choose_alternative(alternatives, result);
        if (!next.empty()) return next;
    }
    // Without a follow-up string a positive result becomes the next key of the main loop and
    // replaces one already waiting. This also holds when the chosen alternative is a bare number,
    // as its text is empty. Zero and negative results end here.
    if (result > 0) ex().pending_key = static_cast<int>(result);
    return {};
}

// Runs a control string with the current screen's window group in force.
void run_in_group(const char* text) {
    ExecState& e = ex();
    // Control strings can run inside one another, so the outer group is put back afterwards.
    const int saved = e.window_group;
    if (ScreenRecord* s = scr_current()) {
        // A screen without a group gets its level; a form's entry on the form
        // stack keeps the group the form was opened in (see exec_stack_sync).
        if (s->window_group < 0) s->window_group = exec_screen_level(s);
        e.window_group = s->window_group;
    }
    // The text may belong to a binding of a screen that the string itself closes, which frees it,
    // so a copy is run.
    const std::string copy(text);
    exec_control_string(copy.c_str());
    e.window_group = saved;
}

// Offers a key to its control string (keys 256 and above), or a character to
// the current menu field's text. 1 when a control string ran.
int exec_key_menu(int key, int previous_submenu_option) {
    ScreenRecord* s = scr_current();
    if (s == nullptr) return 0;
    std::string text;
    if (key >= 256) {
        // The pointer leads into the binding list. Copying it here keeps the text usable after the
        // submenu is closed below.
        if (const char* bound = exec_ctrl_lookup(key)) text = bound;
    } else if ((s->flags & SCR_MENU) != 0 && s->current_element != nullptr &&
               s->current_element->field != nullptr && s->current_element->field->widget_type == WT_TEXT) {
        if (const char* value = sm_fptr(s->current_element->field_number)) text = value;
    }
    if (text.size() > EXEC_CTRL_TEXT_MAX) text.resize(EXEC_CTRL_TEXT_MAX);
    // The argument is the IN_SUBMENU value from before the key was read. At 0 the submenu is
    // closed even if the key turns out to have no string.
    if (previous_submenu_option == 0) sm_submenu_close();
    if (text.empty()) return 0;
    run_in_group(text.c_str());
    return 1;
}

// A nested executive loop for one control string.
int nested_loop(const char* text) {
    ExecState& e = ex();
    const int saved_base = e.base_level;
    // One above the current level, so the loop lasts as long as screens opened by the string stay
    // up. From level 2 the base is 3: a window opened at level 3 keeps the loop going, and back at
    // level 2 it ends. If the string opens nothing, the loop ends on its first test.
    e.base_level = exec_screen_level(scr_current()) + 1;
    {
        const HelpNestingSaved help_saved;
        const std::string copy(text);
        exec_control_string(copy.c_str());
        exec_main_loop();
    }
    e.base_level = saved_base;
    return 0;
}

// Fills the opened screen's field "ixo_name" with its name, without directory
// and default extension.
void fill_screen_name(ScreenRecord* screen) {
    if (screen == nullptr || screen->name == nullptr) return;
    if (scr_field_by_name("ixo_name", screen) == nullptr) return;
    std::string name = screen->name;
    if (const size_t slash = name.find_last_of("/\\"); slash != std::string::npos) name.erase(0, slash + 1);
    if (const char* extension = setup_string_option(SO_FEXTENSION); extension != nullptr && *extension != '\0') {
        const std::string dotted = std::string(".") + extension;
        // With the extension "jam", "forms/login.jam" becomes "login". A name that consists of the
        // extension alone, ".jam", is left whole.
        if (name.size() > dotted.size() && name.compare(name.size() - dotted.size(), std::string::npos, dotted) == 0)
            name.resize(name.size() - dotted.size());
    }
    // sm_n_putfield works on the current screen, so the opened one is made current for the call
    // and the former one put back.
    ScreenRecord* saved = scr_window_stack().current;
    scr_window_stack().current = screen;
    sm_n_putfield("ixo_name", name.c_str());
    scr_window_stack().current = saved;
}

}  // namespace

// ---- Bindings ----------------------------------------------------------------------------

void exec_ctrl_free(CtrlBinding* list) {
    // Freeing the text covers the label, which lies in the same block. The array goes last because
    // the loop still reads its keys.
    for (CtrlBinding* b = list; b != nullptr && b->key != 0; ++b) sm_ffree(b->text);
    sm_ffree(list);
}

const char* exec_ctrl_get_screen(const ScreenRecord* screen, int key) {
    if (screen == nullptr) return nullptr;
    const CtrlBinding* b = find_binding(screen->control_strings, key);
    return b != nullptr ? b->text : nullptr;
}

int exec_ctrl_put_screen(ScreenRecord* screen, int key, const char* text) {
    if (screen == nullptr) return -1;
    // No label is passed, so replacing a binding this way also drops the label it had.
    return exec_ctrl_set(&screen->control_strings, key, nullptr, text);
}

int exec_ctrl_highest_key(const ScreenRecord* screen) {
    // A null screen asks about the default bindings. The result is 0 when there are none.
    const CtrlBinding* list = screen != nullptr ? screen->control_strings : ex().defaults;
    int highest = 0;
    for (const CtrlBinding* b = list; b != nullptr && b->key != 0; ++b) highest = std::max(highest, b->key);
    return highest;
}

const char* exec_ctrl_lookup(int key) {
    // The screen's own binding hides the default for the same key; without a screen the defaults
    // still apply. The text belongs to the list, so callers copy it before running anything that
    // could change the list.
    if (const char* own = exec_ctrl_get_screen(scr_current(), key)) return own;
    const CtrlBinding* b = find_binding(ex().defaults, key);
    return b != nullptr ? b->text : nullptr;
}

extern "C" char* sm_getxctrl(int key, int flag) {
    if (flag != 0) {
        CtrlBinding* b = find_binding(ex().defaults, key);
        return b != nullptr ? b->text : nullptr;
    }
    ScreenRecord* s = scr_current();
    CtrlBinding* b = s != nullptr ? find_binding(s->control_strings, key) : nullptr;
    return b != nullptr ? b->text : nullptr;
}

extern "C" int sm_putxctrl(int key, const char* text, int flag) {
    if (flag != 0) return exec_ctrl_set(&ex().defaults, key, nullptr, text);
    ScreenRecord* s = scr_current();
    if (s == nullptr) return -1;
    return exec_ctrl_set(&s->control_strings, key, nullptr, text);
}

void exec_ctrl_defaults(const char* value) {
    ExecState& e = ex();
    exec_ctrl_free(e.defaults);
    e.defaults = nullptr;
    // The value is a run of entries, each a text, its NUL and two key bytes, ended by an empty
    // text. "&menu", NUL, 1, 44 binds key 300 to "&menu". A key byte may be 0, so the position
    // moves by count and not by string length.
    for (const char* p = value; p != nullptr && *p != '\0';) {
        const size_t length = std::strlen(p);
        const auto* key_bytes = reinterpret_cast<const unsigned char*>(p + length + 1);
        const int key = key_bytes[0] * 256 + key_bytes[1];
        sm_putxctrl(key, p, 1);
        p = reinterpret_cast<const char*>(key_bytes + 2);
    }
    // New defaults also start the executive afresh: both form stacks are dropped and the levels
    // reset. A pending key is kept.
    e.stacks[0].clear();
    e.stacks[1].clear();
    e.selected = 0;
    e.base_level = -1;
    e.last_level = -1;
}

// ---- Form stack ----------------------------------------------------------------------------

int exec_pending_key() { return ex().pending_key; }
void exec_pending_key_set(int key) { ex().pending_key = key; }
int exec_base_level() { return ex().base_level; }
bool exec_alternate_stack() { return ex().selected == 1; }

int exec_screen_level(const ScreenRecord* screen) {
    // The level is the number of screens below, so the bottom screen has 0 and a null screen gives
    // -1.
    if (screen == nullptr) return -1;
    int level = 0;
    for (const ScreenRecord* s = screen->below; s != nullptr; s = s->below) ++level;
    return level;
}

int exec_stack_size() { return static_cast<int>(stack().size()); }
const char* exec_stack_name(int index) {
    return index >= 0 && index < exec_stack_size() ? stack()[static_cast<size_t>(index)].name.c_str() : nullptr;
}
int exec_stack_group(int index) {
    return index >= 0 && index < exec_stack_size() ? stack()[static_cast<size_t>(index)].group : -1;
}
void exec_stack_pop() {
    if (!stack().empty()) stack().pop_back();
}
const char* exec_stack_top_name() { return stack().empty() ? nullptr : stack().back().name.c_str(); }
void exec_stack_top_menu_mode(bool on) {
    if (stack().empty()) return;
    int& flags = stack().back().flags;
    flags = on ? (flags | kFormStackMenuMode) : (flags & ~kFormStackMenuMode);
}
void exec_stack_clear() { stack().clear(); }

void exec_stack_save(ExecFormState* record) {
    // With an empty stack the record is left as the caller filled it.
    if (record != nullptr && !stack().empty()) *record = stack().back().state;
}

void exec_stack_restore(const ExecFormState* record) {
    // A negative field marks a record that is not to be put back.
    if (record == nullptr || record->field < 0 || stack().empty()) return;
    stack().back().state = *record;
}

void exec_stack_push(const char* name) {
    if (name == nullptr || *name == '\0') return;
    ScreenRecord* s = scr_current();
    std::vector<FormEntry>& st = stack();
    size_t found = st.size();
    for (size_t k = 0; k < st.size(); ++k)
        if (txt_name_cmp(st[k].name.c_str(), name) == 0) found = k;
    if (found < st.size()) {
        // Opening a form that is already on the stack goes back to it and drops the entries above.
        // With A, B, C on the stack, pushing A leaves just A.
        st.resize(found + 1);
        if ((st.back().flags & kFormStackMenuMode) != 0 && s != nullptr) s->flags |= SCR_MENU;
    } else {
        FormEntry entry;
        entry.name = name;
        st.push_back(std::move(entry));
    }
    // Recorded for a found entry as well, as the form may have come up in another group this time.
    if (s != nullptr) st.back().group = s->window_group;
}

// ---- Opening and closing -------------------------------------------------------------------

extern "C" int sm_xform(const char* window_text) {
    if (refuse_in_no_form_change()) return 1;
    // Done before the open, while the form being left can still be asked for its field and view.
    exec_stack_sync();
    if (window_text == nullptr) return -1;
    const char* p = window_text;
    while (*p == ' ' || *p == '\t') ++p;
    const char* name = p;
    if (*p == '(') {
        int values[6];
        int signs[6];
        const char* q = p;
        // Parsed just to find where the name starts. The numbers are not used here;
        // ctl_window_open gets the text from p on, list included.
        if (txt_parse_int_list(&q, values, signs, 0, 0, 6) < 0) return -1;
        name = q;
    }
    while (*name == ' ' || *name == '\t') ++name;
    std::string screen_name(name);
    while (!screen_name.empty() && (screen_name.back() == ' ' || screen_name.back() == '\t')) screen_name.pop_back();
    if (screen_name.empty() || screen_name.size() > 260) return -1;

    const FormEntry* entry = stack_find(screen_name.c_str());
    // A copy: the push below may drop or move the entry.
    const ExecFormState state = entry != nullptr ? entry->state : ExecFormState{};
    // The kept view has to be handed over ahead of the open that is to use it.
    if (state.viewport_known) {
        const int* v = state.viewport;
        scr_open_opts_set_viewport(v[0], v[1], v[2], v[3], v[4], v[5]);
    }
    // Read now for the same reason as the copy above: the push may move or drop the entry.
    const bool menu_mode = entry != nullptr && (entry->flags & kFormStackMenuMode) != 0;
    const int result = ctl_window_open(p, WOPEN_FORM);
    if (result != 0) return result;
    if (menu_mode && state.field > 0) sm_gofield(state.field);
    ScreenRecord* s = scr_current();
    exec_stack_push(s != nullptr && s->name != nullptr ? s->name : screen_name.c_str());
    ExecState& e = ex();
    // In a nested loop this makes the loop end on its next pass, so the loop outside goes on with
    // the new form. A form at level 0 gives base 1, and 0 < 1 breaks.
    if (e.base_level >= 0 && s != nullptr) e.base_level = exec_screen_level(s) + 1;
    ControlHook control = xi_control_hook();
    if (control != nullptr && s != nullptr && state.window.saved() && !stack().empty()) {
        ExecWindowState& window = stack().back().state.window;
        window = state.window;
        // The saved state names the screen as it was opened before, so it must point to the new
        // one before the hook applies it.
        window.screen = s;
        control(PI_CTL_VIEWPORT_SET, 0, &window);
    }
    return 0;
}

extern "C" int sm_xwindow(const char* window_text) {
    if (refuse_in_no_form_change()) return 1;
    if (window_text == nullptr) return -1;
    const char* p = window_text;
    while (*p == ' ' || *p == '\t') ++p;
    bool sibling = false;
    if (p[0] == '&') {
        ++p;
        if (p[0] == '&') {
            ++p;
            sibling = true;
        }
    }
    if (sibling) {
        const char* name = p;
        while (*name == ' ') ++name;
        if (*name == '(') {
            // Skips a list in parentheses, so "&&(2,3)list" looks for a window named "list".
            const char* q = name;
            take_parenthesised(&q);
            name = q;
            while (*name == ' ') ++name;
        }
        // A sibling window that is already open is selected and not opened twice.
        if (ScreenRecord* open = scr_window_find_by_name(name, 0);
            open != nullptr && (open->flags & SCR_SIBLING) != 0) {
            sm_wselect(exec_screen_level(open));
            return 0;
        }
        sm_setsibling();
    }
    return ctl_window_open(p, 0);
}

extern "C" int sm_xclose(void) {
    if (refuse_in_no_form_change()) return 1;
    if (scr_current() == nullptr) return -1;
    ix_exit(nullptr);
    // -1 also when the last screen was the one closed, so 0 tells the caller that a screen is
    // still there.
    return scr_current() != nullptr ? 0 : -1;
}

// ---- Running -------------------------------------------------------------------------------

namespace {

// Tells the debugger hook, when one is installed.
void executive_tell_debugger(int event, int detail, const void* data) {
    if (auto hook = scr_window_hooks().debugger; hook != nullptr) hook(event, detail, data);
}

// Tells the add-on event hook, when one is installed, that the control
// string bound to the key is about to run on the current screen.
void tell_addon_key(ScreenRecord* screen, int key) {
    if (auto hook = scr_window_hooks().addon_event; hook != nullptr) hook(ADDON_EV_KEY, screen, key);
}

void run_control_string(std::string current) {
    // A function may return a further control string, which may again be a function. The bound
    // stops strings that keep naming one another after 64 rounds.
    for (int chain = 0; chain < 64; ++chain) {
        const char* p = current.c_str();
        while (*p == ' ' || *p == '\t') ++p;
        if (*p == '\0') return;
        // Each string of a chain may cover or close the current form, so its state is taken afresh
        // before every round.
        exec_stack_sync();
        std::string next;
        switch (*p) {
            case '!':
                run_command(p);
                break;
            case '&':
                sm_xwindow(expanded(p).c_str());
                break;
            case '^':
                next = executive_run_function(p);
                break;
            default:
                sm_xform(p);
                break;
        }
        if (next.empty()) return;
        // Cuts a chosen string to the same limit that exec_control_string sets for the first one.
        current.assign(next, 0, EXEC_CTRL_TEXT_MAX);
    }
}

}  // namespace

void exec_control_string(const char* text) {
    if (text == nullptr) return;
    // The copy limits the length and keeps the text alive should the string free its own binding.
    // The debugger hears of the whole chain once, with 0 before and 1 after it.
    const std::string copy(text, strnlen(text, EXEC_CTRL_TEXT_MAX));
    executive_tell_debugger(DBG_EV_CONTROL, 0, copy.c_str());
    run_control_string(copy);
    executive_tell_debugger(DBG_EV_CONTROL, 1, nullptr);
}

int exec_main_loop() {
    ExecState& e = ex();
    for (;;) {
        ScreenRecord* s = scr_current();
        // Ends a nested loop once its screens are gone. The test comes before the pending key is
        // looked at, so a key set by the string is left for the outer loop. Having no screen does
        // not end the loop.
        if (s != nullptr && e.base_level >= 0 && exec_screen_level(s) < e.base_level) break;
        if (s != nullptr && (s->flags & SCR_FROM_FILE) != 0) {
            // Cleared first, so that the entry handling runs once for each screen read from a
            // file.
            s->flags &= ~SCR_FROM_FILE;
            const int level = exec_screen_level(s);
            if ((s->flags & SCR_BASE_FORM) != 0 && level != e.last_level) {
                if (s->name != nullptr) exec_stack_push(s->name);
                e.last_level = level;
            }
            tell_addon_key(s, AUTO);
            // Asks just the screen's own bindings: a default for AUTO does not run on entry.
            if (const char* entry = exec_ctrl_get_screen(s, AUTO)) {
                const std::string copy(entry);
                run_in_group(copy.c_str());
                // The string may have opened or closed screens, so the loop starts over with
                // whatever is current now.
                continue;
            }
        }
        int key;
        if (sm_isabort(ABT_NOCHANGE) > 0) {
            key = ABORT;
        } else if (e.pending_key != 0) {
            // A pending key goes straight to the tests below, past the application manager and
            // exec_key_menu.
            key = e.pending_key;
            e.pending_key = 0;
        } else {
            // Keys are read with or without a screen: after the last form
            // closed, the default bindings and the close-application key still
            // work, and only ABORT or the end key (32766, as ix_appclose makes
            // it) ends the loop.
            const int previous = sm_option(IN_SUBMENU, 1);
            key = sm_input(0);
            sm_option(IN_SUBMENU, previous);
            // An application manager that takes the key handles it; it may
            // end the application then.
            if (manager_installed() && tell_manager(kManagerKey, key) != 0) {
                // The end is asked for through the pending key, so the next pass leaves the loop
                // by the usual way. While the alternate stack is in use the application is not
                // ended.
                if (tell_manager(kManagerEnds, 0) != 0 && !exec_alternate_stack()) e.pending_key = EXEC_KEY_END;
                continue;
            }
            // A key bound to a control string runs it, the closing keys too.
            if (exec_key_menu(key, previous) != 0) continue;
        }
        if (key == ABORT || key == EXEC_KEY_END) break;
        if (key == CLAPP) {
            const char* bound = exec_ctrl_lookup(CLAPP);
            if (bound != nullptr && zel_run_state(0) < 0) {
                zel_run_state(-1);
                run_in_group(std::string(bound).c_str());
            } else {
                zel_run_state(-1);
                ix_appclose(nullptr);
            }
        } else if (key == EXIT || key == CLWIN) {
            // A typed key with a binding was dealt with above, so this lookup serves a pending
            // EXIT. A pending CLWIN goes straight to ix_exit.
            const char* bound = key == EXIT ? exec_ctrl_lookup(EXIT) : nullptr;
            if (bound != nullptr)
                run_in_group(std::string(bound).c_str());
            else
                ix_exit(nullptr);
        } else {
            tell_addon_key(scr_current(), key);
            if (const char* bound = exec_ctrl_lookup(key)) run_in_group(std::string(bound).c_str());
        }
    }
    // Just the outermost loop resets the form stack; a nested one must leave it for the loop it
    // returns to.
    if (e.base_level < 0) {
        e.selected = 0;
        stack().clear();
        e.last_level = -1;
    }
    return 0;
}

int exec_screen_hook(int operation, void* data) {
    switch (operation) {
        case EXEC_HOOK_READ:
            // Null data empties the current screen's bindings, while a record adds to them.
            if (data == nullptr) {
                if (ScreenRecord* s = scr_current()) {
                    exec_ctrl_free(s->control_strings);
                    s->control_strings = nullptr;
                }
                return 0;
            }
            return read_control_record(static_cast<const ScrHookRecord*>(data));
        case EXEC_HOOK_ENTERED:
            fill_screen_name(static_cast<ScreenRecord*>(data));
            return 0;
        case EXEC_HOOK_KEY: {
            const int key = data != nullptr ? *static_cast<int*>(data) : 0;
            if (manager_installed() && tell_manager(kManagerKey, key) != 0) return 0;
            const char* bound = exec_ctrl_lookup(key);
            // -1 tells the caller that neither the screen nor the defaults bind the key. The 0
            // above means the application manager took it.
            if (bound == nullptr) return -1;
            return nested_loop(std::string(bound).c_str());
        }
        case EXEC_HOOK_RUN:
            return data != nullptr ? nested_loop(static_cast<const char*>(data)) : -1;
        case EXEC_HOOK_WINDOW: {
            const int result = ctl_window_open(static_cast<const char*>(data), 0);
            if (result != 0) return result;
            int key = AUTO;
            // Gives the new window its AUTO string in a nested loop. Its result is ignored,
            // because having no such string is no failure of the open.
            exec_screen_hook(EXEC_HOOK_KEY, &key);
            return 0;
        }
        case EXEC_HOOK_FREE:
            if (auto* s = static_cast<ScreenRecord*>(data)) {
                exec_ctrl_free(s->control_strings);
                // Reset after the free, so a second call for the same screen finds an empty list.
                s->control_strings = nullptr;
            }
            return 0;
        case EXEC_HOOK_PENDING:
            // Null or empty data removes the default binding of XCTL.
            return exec_ctrl_set(&ex().defaults, XCTL, nullptr, static_cast<const char*>(data));
        default:
            return -1;
    }
}

void exec_screen_hook_install() {
    // The cast just stores the function under the general hook type; it has to be cast back to int
    // (int, void*) before it is called.
    scr_record_hook_set(reinterpret_cast<ScrAnyHook>(exec_screen_hook), 1);
}

extern "C" int sm_xtop(const char* screen) {
    ExecState& e = ex();
    if (app_hook != nullptr) app_hook(kAppEventStart, 0, nullptr);
    e.selected = 0;
    bool open_form = true;
    int ends = 0;
    if (manager_installed()) {
        // The application manager sets the application up in place of the
        // options and system menus; when it ends the application at once no
        // form is opened and SPF5 comes as the first key.
        tell_manager(kManagerBackground, exec_alternate_stack() ? 1 : 0);
        tell_manager(kManagerStart, 0);
        ends = tell_manager(kManagerEnds, 0);
        if (ends != 0) {
            // Put back into the input, so the loop's first read finds it and can run the string
            // bound to it.
            sm_ungetkey(SPF5);
            open_form = false;
        }
    } else {
        sm_mnscript_load(1, "smoptmen");
        if (xi_control_hook() != nullptr) sm_n_mnitem_delete(1, "smoptmen", "sm_options_menu", "sm_opt_sys");
        if (rw_event_hook != nullptr) rw_event_hook(1, 0, nullptr);
        sm_menu_install(2, 1, "smsysmen", "sm_main_menu");
    }
    executive_tell_debugger(DBG_EV_START, ends, screen != nullptr ? screen : "");
    // A start screen that does not open has said so through its open; the
    // loop runs all the same, without a screen.
    if (open_form && screen != nullptr && *screen != '\0') sm_xform(screen);
    return exec_main_loop();
}
