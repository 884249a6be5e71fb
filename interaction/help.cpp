// Help screens and item selection; see help.h.
#include "interaction/help.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "foundation/install.h"
#include "foundation/msgtable.h"
#include "interaction/checks.h"
#include "interaction/inputloop.h"
#include "interaction/menumgr.h"
#include "interaction/mouse.h"
#include "interaction/winopen.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "props/fldfset.h"
#include "props/objhdr.h"
#include "screens/fieldaccess.h"
#include "screens/inquire.h"
#include "screens/itemref.h"
#include "screens/msgline.h"
#include "screens/occur.h"
#include "screens/options.h"
#include "screens/screenrec.h"
#include "screens/scropen.h"
#include "sm_display.h"
#include "sm_exec.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_install.h"
#include "sm_keys.h"
#include "sm_keysource.h"
#include "sm_menu.h"
#include "sm_msg.h"
#include "sm_option.h"
#include "sm_window.h"

namespace {

constexpr int kText = 256;
constexpr int kCloseInternal = 32766;
constexpr int kMenuFoldInHelp = 6;
constexpr uint8_t kHighlight = 0x10;      // the highlight bit of a display attribute
constexpr uint8_t kNoHighlight = 0x08;    // an attribute with this bit is left alone
constexpr uint32_t kHelpDisplayFlag = SCR_FROM_FILE;  // restored on the calling window
// The system menu's options item, disabled while help runs.
constexpr const char* kHelpSystemScript = "smsysmen";
constexpr const char* kSystemMainMenu = "sm_main_menu";
constexpr const char* kOptionsItem = "sm_options";

// One pair of the transfer list.
struct TransferItem {
    std::string source;  // a field of the help screen
    std::string target;  // a field of the calling screen
    std::string value;   // collected from the source
};

// What one help level keeps of its caller.
struct HelpState {
    ElementRecord* calling = nullptr;
    int field_number = 0;
    int occurrence = 0;
    std::string calling_text;
    std::vector<TransferItem> transfers;  // newest first
    bool selection = false;
    bool had_default = false;             // a default field function was installed before
    InstalledFunction default_field{};
    uint32_t caller_window = 0;
    bool options_enabled = false;         // the system menu's options item was enabled
};

// A deque: a help opened from inside another adds a level while the outer
// one's loop still holds its own; that level must stay where it is.
std::deque<HelpState> g_help_levels;

// ---- Attributes -----------------------------------------------------------------------

std::string attr_of(ScreenObject* object, int code) {
    if (object == nullptr) return {};
    char text[kText] = "";
    if (edit_text(object->ext, code, text, sizeof text) <= 0) return {};
    std::string s = text;
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}
std::string field_attr(ElementRecord* e, int code) {
    return e != nullptr && e->field != nullptr ? attr_of(&e->field->header, code) : std::string();
}
std::string screen_attr(ScreenRecord* s, int code) { return s != nullptr ? attr_of(&s->header, code) : std::string(); }

// ---- The help hook --------------------------------------------------------------------

enum class HookAnswer { kNotAsked, kTaken, kDeclined };

sm_ifunc help_hook() {
    const InstalledFunction* entry = inst_hook_get(IK_HELP);
    return entry != nullptr ? entry->function : nullptr;
}

// Offers a topic to the help hook. No hook or no topic: not asked.
HookAnswer hook_offer(const std::string& topic) {
    sm_ifunc hook = help_hook();
    if (hook == nullptr || topic.empty()) return HookAnswer::kNotAsked;
    std::string copy = topic;
    return ufn_as<int (*)(char*)>(hook)(copy.data()) == 0 ? HookAnswer::kTaken : HookAnswer::kDeclined;
}

// ---- Transfers ------------------------------------------------------------------------

// The text of the occurrence the reference names, relative to a field and
// occurrence of the current screen; false when it does not resolve.
bool ref_text(const std::string& reference, int field, int occurrence, std::string* out) {
    ItemRef ref;
    fld_ref_init(&ref);
    if (fld_ref_resolve(&ref, reference.c_str(), field, 0, occurrence, REF_READ) == nullptr) return false;
    char buffer[kText] = "";
    fld_ref_get_text(buffer, &ref);
    fld_ref_free(&ref, 0);
    *out = buffer;
    return true;
}

int current_field_number(ScreenRecord* s) {
    return s != nullptr && s->current_element != nullptr ? s->current_element->field_number : 0;
}
int help_current_occurrence(ScreenRecord* s) {
    return s != nullptr && s->current_element != nullptr ? fld_elem_occurrence(s->current_element) : 0;
}

// Reads every source of the level's transfer list on the help screen, the
// default pair "#+0 #+0" when the list is empty.
void transfers_collect(HelpState& level) {
    if (level.transfers.empty()) level.transfers.push_back({"#+0", "#+0", ""});
    ScreenRecord* help = scr_current();
    const int field = current_field_number(help);
    const int occurrence = help_current_occurrence(help);
    for (TransferItem& item : level.transfers) {
        if (!ref_text(item.source, field, occurrence, &item.value)) item.value.clear();
    }
}

// Puts the collected values into their targets on the calling screen: 1 when
// a value was put, -1 when a target did not resolve.
int transfers_put(HelpState& level, ScreenRecord* caller) {
    ScrCurrentScope scope(caller);
    int result = 0;
    for (const TransferItem& item : level.transfers) {
        ItemRef ref;
        fld_ref_init(&ref);
        if (fld_ref_resolve(&ref, item.target.c_str(), level.field_number, 0, level.occurrence, REF_WRITE) ==
            nullptr) {
            result = -1;
            continue;
        }
        if (fld_ref_put(&ref, item.value.c_str()) == 0 && result == 0) result = 1;
        fld_ref_free(&ref, 0);
    }
    return result;
}

// ---- The highlight function ------------------------------------------------------------

int highlight_function(int field_number, char* contents, int occurrence, int context);

// The default field function that was installed before item selection began:
// the first saved one, walking down the levels, that is not the highlight
// function itself.
const InstalledFunction* previous_default() {
    for (auto it = g_help_levels.rbegin(); it != g_help_levels.rend(); ++it) {
        if (!it->had_default) return nullptr;
        if (it->default_field.function != ufn_from(highlight_function)) return &it->default_field;
    }
    return nullptr;
}

// Toggles the highlight of every transfer source on the current screen, on
// field entry and exit of a screen other than the calling window.
int highlight_function(int field_number, char* contents, int occurrence, int context) {
    int result = 0;
    if (const InstalledFunction* before = previous_default(); before != nullptr && before->function != nullptr)
        result = ufn_as<int (*)(int, char*, int, int)>(before->function)(field_number, contents, occurrence, context);
    if (g_help_levels.empty() || (context & (K_ENTRY | K_EXIT)) == 0) return result;
    HelpState& level = g_help_levels.back();
    ScreenRecord* s = scr_current();
    if (s == nullptr || s->window_id == level.caller_window) return result;
    for (const TransferItem& item : level.transfers) {
        ItemRef ref;
        fld_ref_init(&ref);
        if (fld_ref_resolve(&ref, item.source.c_str(), field_number, 0, occurrence, REF_WHOLE) == nullptr) continue;
        auto* e = static_cast<ElementRecord*>(ref.object);
        if (ref.screen == s && e != nullptr && ref_kind(ref.kind) <= 2 && (e->protect & PROT_ALL) == 0 &&
            (e->display_attribute & kNoHighlight) == 0) {
            sm_chg_attr(e->field_number, static_cast<int>(e->display_attribute ^ kHighlight));
        }
        fld_ref_free(&ref, 0);
    }
    return result;
}

void default_function_install(HelpState& level) {
    int ask = -1;
    const InstalledFunction* before = sm_install(IK_DEFAULT_FIELD, nullptr, &ask);
    level.had_default = before != nullptr && ask == 1;
    if (level.had_default) level.default_field = *before;
    InstalledFunction highlight{"", ufn_from(highlight_function), 0, 0, 0, 0};
    int one = 1;
    sm_install(IK_DEFAULT_FIELD, &highlight, &one);
}

void default_function_restore(const HelpState& level) {
    if (level.had_default) {
        InstalledFunction entry = level.default_field;
        int one = 1;
        sm_install(IK_DEFAULT_FIELD, &entry, &one);
    } else {
        int none = 0;
        sm_install(IK_DEFAULT_FIELD, nullptr, &none);
    }
}

// ---- The help input loop -----------------------------------------------------------------

enum HelpMode { kDisplay = 0, kSelection = 1, kMenu = 2, kEntry = 3 };

bool is_entry_widget(int type) {
    return type == WT_TEXT || type == 2 || type == 3 || type == WT_OPTION_MENU || type == WT_HSCALE ||
           type == WT_VSCALE || type == WT_COMBO_BOX;
}

// The mode of a help screen, and its value field (mode 3 with exactly one
// unprotected data-entry field that is no scrolling array, for a help with a
// calling field).
HelpMode help_mode(ScreenRecord* help, bool selection, bool has_caller, ElementRecord** value_field) {
    *value_field = nullptr;
    if (selection) return kSelection;
    int candidates = 0;
    ElementRecord* candidate = nullptr;
    bool scrolling = false;
    bool list_store = false;
    for (int n = 1; n <= help->element_count; ++n) {
        ElementRecord* e = help->elements[n - 1];
        if (e == nullptr || e->field == nullptr) continue;
        if ((e->input & INPUT_MENU) != 0 && fld_elem_get_text(nullptr, e) > 0) return kMenu;
        FieldRecord* w = e->field;
        if (&w->elements[0] != e) continue;  // one look per widget
        if (w->widget_type == WT_LIST_BOX && w->scroll != nullptr) list_store = true;
        if (!is_entry_widget(w->widget_type) || (e->protect & PROT_ALL) != 0) continue;
        ++candidates;
        candidate = e;
        if (w->scroll != nullptr) scrolling = true;
    }
    if (candidates == 1 && !scrolling && has_caller) *value_field = candidate;
    if (candidates > 0) return kEntry;
    return list_store ? kEntry : kDisplay;
}

// What the loop ended with.
struct LoopResult {
    bool collected = false;   // the transfer values were collected
    bool chosen = false;      // a value was chosen for the calling field
    std::string value;
};

std::string element_text(ElementRecord* e) {
    char buffer[kText] = "";
    if (e != nullptr) fld_elem_get_text(buffer, e);
    return buffer;
}

bool window_open(uint32_t id) { return scr_window_by_id(id) != nullptr; }

LoopResult help_loop(HelpState& level, HelpMode mode, ScreenRecord* help, ElementRecord* value_field) {
    LoopResult out;
    const uint32_t help_id = help->window_id;
    const bool own_status = !screen_attr(help, ED_STATUSTEXT).empty();
    if (mode == kDisplay && !own_status) sm_d_msg_line(sm_msg_get(SM_HELP_PROMPT), 0);
    // A display-only help is marked as such while it runs (the help-in-progress word).
    int& help_word = inq_integer(I_INHELP);
    const int in_help = help_word;
    if (mode == kDisplay) help_word = 1;
    for (;;) {
        int key;
        if (mode == kDisplay) {
            key = sm_getkey();
            // A window system filters the keys of a displayed help; 0 means
            // read the next one.
            if (ControlHook hook = xi_control_hook(); hook != nullptr) {
                key = hook(CTL_KEY_FILTER, key, nullptr);
                if (key == 0) continue;
            }
        } else if (mode == kSelection || mode == kMenu) {
            const int fold = sm_option(IN_MNUFOLD, kMenuFoldInHelp);
            key = sm_input(IN_MENU | IN_FORM_GONE);
            sm_option(IN_MNUFOLD, fold);
        } else {
            key = sm_input(IN_DATA | IN_FORM_GONE);
        }
        if (!window_open(help_id)) {
            sm_ungetkey(key);
            break;
        }
        if (key == ABORT) break;
        if (mode == kDisplay && (key == HELP || key == FHLP)) {
            help_key(key);
            continue;
        }
        if (mode == kDisplay && key == VWPT) {
            sm_winsize();
            continue;
        }
        if (mode == kDisplay && key == CYCL) {
            sm_wrotate(1);
            continue;
        }
        if (mode == kDisplay && key == MOUS) {
            // A click ends the display and is handled where it was made; a
            // mere move of the pointer leaves the help up.
            if (!mouse_action_pending()) continue;
            sm_ungetkey(key);
            break;
        }
        if (key >= 1 && key <= 255) {  // a character key
            if (mode == kSelection) {
                transfers_collect(level);
                out.collected = true;
                break;
            }
            if (mode == kDisplay) {
                if (help->current_element != nullptr) {
                    out.chosen = true;
                    out.value = element_text(help->current_element);
                }
                break;
            }
            if (mode == kMenu && help->current_element != nullptr &&
                !field_attr(help->current_element, ED_HELPSCR).empty()) {
                help_key(HELP);
            }
            continue;
        }
        if (ctl_hook_key(key) == 0) continue;
        if (key == CLWIN || key == EXIT || key == kCloseInternal) {
            level.transfers.clear();
            break;
        }
        if (key == XMIT && scr_current() == help) {
            if (mode == kSelection) {
                transfers_collect(level);
                out.collected = true;
            } else if (value_field != nullptr) {
                out.chosen = true;
                out.value = element_text(value_field);
            }
        }
        if (mode == kDisplay || key == XMIT) break;
    }
    if (mode == kDisplay && !own_status) sm_d_msg_line("", 0);
    if (mode == kDisplay) help_word = in_help;
    return out;
}

// The attribute records a value field takes from the calling field, so that a
// value typed there is edited and checked as in the calling field: its range
// (the low bounds, else the high ones), the edit mask and the records of the
// codes that go with them.
constexpr uint8_t kValueFieldCodes[] = {15, 47, 42, 43, ED_EDITMASK};

void value_field_attributes(FieldRecord* value, FieldRecord* calling) {
    const uint8_t* from = edit_list_of(calling->header.ext);
    const int range = edit_find(calling->header.ext, ED_RANGE_LOW) != nullptr ? ED_RANGE_LOW : ED_RANGE_HIGH;
    auto taken = [&](uint8_t code) {
        return code == range || std::find(std::begin(kValueFieldCodes), std::end(kValueFieldCodes), code) !=
                                    std::end(kValueFieldCodes);
    };
    auto range_code = [](uint8_t code) { return code == ED_RANGE_LOW || code == ED_RANGE_HIGH; };
    std::vector<uint8_t> list;
    if (const uint8_t* own = edit_list_of(value->header.ext); own != nullptr) {
        for (const uint8_t* p = own; *p != 0; p += *p)
            if (!taken(p[1]) && !range_code(p[1])) list.insert(list.end(), p, p + *p);
    }
    if (from != nullptr) {
        for (const uint8_t* p = from; *p != 0; p += *p)
            if (taken(p[1])) list.insert(list.end(), p, p + *p);
    }
    list.push_back(0);
    edit_list_set(&value->header.ext, list.data(), list.size());
}

// The value field takes the calling field's protection, display attribute,
// attribute records, length and text; the cursor goes to the help screen's
// first field.
void value_field_prepare(ElementRecord* value_field, const HelpState& level) {
    ElementRecord* calling = level.calling;
    FieldRecord* value = value_field->field;
    if (calling != nullptr && calling->field != nullptr && value != nullptr) {
        value_field_attributes(value, calling->field);
        if (calling->field->length != value->length) fld_set_length(value, calling->field->length);
        for (int i = 0; i < value->element_count; ++i) {
            ElementRecord& e = value->elements[i];
            e.protect = calling->protect;
            e.display_attribute = calling->display_attribute;
            e.attribute = calling->attribute;
        }
        fld_elem_invalidate(value_field);
    }
    sm_o_putfield(value_field->field_number, 0, level.calling_text.c_str());
    sm_home();
}

// Closes every window above the calling one.
void close_above(ScreenRecord* caller) {
    for (int guard = 0; guard < 256 && scr_current() != nullptr && scr_current() != caller; ++guard) {
        if (sm_close_window() != 0) break;
    }
}

}  // namespace

int help_level() { return static_cast<int>(g_help_levels.size()); }

struct HelpNestingSaved::Saved {
    std::deque<HelpState> levels;
    bool options_disabled = false;
};

HelpNestingSaved::HelpNestingSaved() : saved_(std::make_unique<Saved>()) {
    if (!g_help_levels.empty() &&
        sm_n_mnitem_get_int(MNL_APPLIC, kHelpSystemScript, kSystemMainMenu, kOptionsItem, MNI_ACTIVE) > 0) {
        sm_n_mnitem_change(MNL_APPLIC, kHelpSystemScript, kSystemMainMenu, kOptionsItem, MNI_ACTIVE, 0, nullptr);
        saved_->options_disabled = true;
    }
    // The vector's buffer moves with it: the open levels' records stay where
    // their help_open calls hold them.
    saved_->levels = std::move(g_help_levels);
    g_help_levels.clear();
}

HelpNestingSaved::~HelpNestingSaved() {
    g_help_levels = std::move(saved_->levels);
    if (saved_->options_disabled)
        sm_n_mnitem_change(MNL_APPLIC, kHelpSystemScript, kSystemMainMenu, kOptionsItem, MNI_ACTIVE, 1, nullptr);
}

int help_open(const char* screen_name, bool item_selection, ElementRecord* calling) {
    if (g_help_levels.size() >= static_cast<size_t>(HELP_LEVELS_MAX)) {
        sm_fquiet_err(SM_HELP_NESTED, nullptr);
        return HELP_REFUSED;
    }
    ScreenRecord* caller = scr_current();
    HelpState state;
    state.calling = calling;
    state.selection = item_selection;
    state.caller_window = caller != nullptr ? caller->window_id : 0;
    if (calling != nullptr) {
        state.field_number = calling->field_number;
        state.occurrence = fld_elem_occurrence(calling);
        char text[kText] = "";
        sm_o_getfield(text, state.field_number, state.occurrence);
        state.calling_text = text;
    }
    const uint32_t caller_flag = caller != nullptr ? caller->flags & kHelpDisplayFlag : 0;
    if (item_selection) default_function_install(state);
    state.options_enabled =
        sm_n_mnitem_get_int(MNL_APPLIC, kHelpSystemScript, kSystemMainMenu, kOptionsItem, MNI_ACTIVE) > 0;
    if (state.options_enabled)
        sm_n_mnitem_change(MNL_APPLIC, kHelpSystemScript, kSystemMainMenu, kOptionsItem, MNI_ACTIVE, 0, nullptr);
    g_help_levels.push_back(std::move(state));

    int result = HELP_REFUSED;
    const int opened_rc = ctl_hook_window(screen_name);
    if (opened_rc == 0 && scr_current() != caller) {
        ScreenRecord* help = scr_current();
        const uint32_t help_id = help->window_id;
        HelpState& level = g_help_levels.back();
        ElementRecord* value_field = nullptr;
        const HelpMode mode = help_mode(help, item_selection, calling != nullptr, &value_field);
        if (mode == kSelection && !level.calling_text.empty())
            chk_item_select(level.calling_text.c_str(), static_cast<int>(level.calling_text.size()));
        if (value_field != nullptr) value_field_prepare(value_field, level);
        if (help->current_element == nullptr) sm_home();
        const LoopResult run = help_loop(level, mode, help, value_field);

        caller = scr_window_by_id(level.caller_window);
        if (caller == nullptr) {
            // The help window is ours to close whatever became of its caller.
            if (ScreenRecord* still = scr_window_by_id(help_id); still != nullptr && still == scr_current())
                sm_close_window();
            result = HELP_CALLER_GONE;
        } else {
            close_above(caller);
            caller->flags = (caller->flags & ~kHelpDisplayFlag) | caller_flag;
            result = HELP_DONE;
            if (level.selection && run.collected && !level.transfers.empty()) {
                result = transfers_put(level, caller);
            } else if (run.chosen && level.calling != nullptr) {
                sm_o_gofield(level.field_number, level.occurrence);
                result = sm_o_putfield(level.field_number, level.occurrence, run.value.c_str()) == 0 ? HELP_PUT
                                                                                                    : HELP_DONE;
            }
        }
    }
    const HelpState done = std::move(g_help_levels.back());
    g_help_levels.pop_back();
    if (item_selection) default_function_restore(done);
    if (done.options_enabled)
        sm_n_mnitem_change(MNL_APPLIC, kHelpSystemScript, kSystemMainMenu, kOptionsItem, MNI_ACTIVE, 1, nullptr);
    return result;
}

bool help_key(int key) {
    ScreenRecord* s = scr_current();
    ElementRecord* e = s != nullptr ? s->current_element : nullptr;
    std::string name;
    bool selection = false;

    if (key == ITSEL || key == HARD_ITSEL) {
        if (key == ITSEL) name = field_attr(e, ED_ITEMSCR);
        if (name.empty()) name = field_attr(e, ED_HARDITM);
        if (name.empty() && key == ITSEL) name = screen_attr(s, ED_ITEMSCR);
        if (name.empty()) {
            sm_fquiet_err(SM_HELP_NONE, nullptr);
            return false;
        }
        return help_open(name.c_str(), true, e) == HELP_PUT;
    }
    if (key != HELP && key != FHLP && key != CSHLP && key != HARD_HELP) return false;

    // While the presentation layer holds a highlighted menu item for help,
    // the help is the item's: its topic goes to the hook first, then its help
    // screen is shown; without one the hook gets the empty topic, else the
    // message, and the item is let go.
    if (key != FHLP) {
        if (MenuItemDef* item = mnu_selected_item(); item != nullptr) {
            if (key != HARD_HELP && item->ext_help_tag != nullptr &&
                hook_offer(item->ext_help_tag) == HookAnswer::kTaken)
                return false;
            if (item->help_tag != nullptr && item->help_tag[0] != '\0') {
                const std::string screen_name = item->help_tag;
                return help_open(screen_name.c_str(), false, nullptr) == HELP_PUT;
            }
            if (key != HARD_HELP && hook_offer("  ") == HookAnswer::kTaken) return false;
            sm_fquiet_err(SM_HELP_NONE, nullptr);
            mnu_selected_item_set(nullptr);
            return false;
        }
    }

    // The hook is asked first for the ordinary keys.
    HookAnswer first = HookAnswer::kNotAsked;
    if (key != HARD_HELP) {
        first = hook_offer(key == FHLP ? screen_attr(s, HELP_ATTR_TOPIC) : field_attr(e, HELP_ATTR_TOPIC));
        if (first == HookAnswer::kTaken) return false;
    }
    if (key != FHLP && e != nullptr) {
        const struct {
            int code;
            bool selection;
            bool ordinary_only;
        } kOrder[] = {{ED_HELPSCR, false, true}, {ED_ITEMSCR, true, true}, {ED_HARDHLP, false, false},
                      {ED_HARDITM, true, false}};
        for (const auto& choice : kOrder) {
            if (choice.ordinary_only && key == HARD_HELP) continue;
            name = field_attr(e, choice.code);
            if (!name.empty()) {
                selection = choice.selection;
                break;
            }
        }
    }
    if (name.empty()) {
        if (key == HARD_HELP) return false;
        const bool ask_again = first == HookAnswer::kNotAsked;
        if (ask_again && key != FHLP && hook_offer(screen_attr(s, HELP_ATTR_TOPIC)) == HookAnswer::kTaken)
            return false;
        name = screen_attr(s, ED_HELPSCR);
        if (name.empty() && ask_again && hook_offer("  ") == HookAnswer::kTaken) return false;
        if (name.empty()) {
            sm_fquiet_err(key == FHLP && s == nullptr ? SM_HELP_NO_SCREEN : SM_HELP_NONE, nullptr);
            return false;
        }
        e = key == FHLP ? nullptr : e;
    }
    return help_open(name.c_str(), selection, key == FHLP ? nullptr : e) == HELP_PUT;
}

extern "C" int sm_hlp_by_name(const char* name) {
    if (name == nullptr || *name == '\0') return -1;
    const int result = help_open(name, false, nullptr);
    return result == HELP_REFUSED ? -1 : 0;
}

extern "C" int sm_transfer_s(const char* text) {
    if (text == nullptr) return 0;
    // Words are separated by blanks or commas outside brackets.
    std::vector<std::string> words;
    std::string word;
    int depth = 0;
    bool bad = false;
    for (const char* p = text;; ++p) {
        const char c = *p;
        const bool end = c == '\0';
        if (!end && (c == '[' || c == '(')) ++depth;
        if (!end && (c == ']' || c == ')') && --depth < 0) bad = true;
        if (end || (depth == 0 && (c == ' ' || c == ',' || c == '\t'))) {
            if (!word.empty()) words.push_back(word);
            word.clear();
            if (end) break;
            continue;
        }
        word += c;
        if (word.size() > static_cast<size_t>(HELP_WORD_MAX)) bad = true;
    }
    if (bad || depth != 0) {
        if (!g_help_levels.empty()) g_help_levels.back().transfers.clear();
        return -2;
    }
    if (g_help_levels.empty()) return 0;
    HelpState& level = g_help_levels.back();
    for (size_t k = 0; k + 1 < words.size(); k += 2)
        level.transfers.insert(level.transfers.begin(), TransferItem{words[k], words[k + 1], ""});
    return 0;
}
