// Styles and modalities: the built-in tables, the loaded lists, the modality of
// a widget, own looks, and applying a style to widgets, table views, the
// current screen and the installed menus.
//
// A style changes a widget through the screen manager's exported field
// functions (bits, attributes, button states) and its colour kinds through the
// property interface, always on the widget's own screen made current for the
// time of the change.
#include "tm/tmstyles.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/errmsg.h"
#include "foundation/textutil.h"
#include "interaction/colours.h"
#include "interaction/menumgr.h"
#include "props/objid.h"
#include "props/propapi.h"
#include "screens/bits.h"
#include "screens/screenrec.h"
#include "screens/widgetnew.h"
#include "screens/winselect.h"
#include "sm_display.h"
#include "sm_exec.h"
#include "sm_field.h"
#include "sm_menu.h"
#include "sm_option.h"
#include "sm_tm.h"
#include "tm/tm.h"
#include "zel/calcvalue.h"
#include "zel/zelcall.h"

namespace {

// The property interface's registry for the runtime's own calls.
constexpr int kRegistry = 2;
// Colour properties of widgets.
constexpr int kPrFgColorType = 10;
constexpr int kPrFgColorName = 11;
constexpr int kPrBgColorType = 13;
constexpr int kPrBgColorName = 14;
// The colour edits of a field: foreground and background.
constexpr int kFgEdit = 83;
constexpr int kBgEdit = 84;
// The class names that take a widget out of styles, or back to its automatic modality.
constexpr const char* kNone = "-none-";
constexpr int kNoneLength = 6;
constexpr const char* kDefault = "-default-";
// Menu slots of the menu manager.
constexpr int kMenuSlots = 6;
// Item types of menus.
constexpr int kItemSubmenu = 2;
// The protection bits of a style, with the field bits they stand for.
struct ProtectBit {
    int value;
    int bit;
};
constexpr ProtectBit kProtectBits[] = {{1, N_EPROTECT}, {2, N_TPROTECT}, {4, N_CPROTECT}, {8, N_VPROTECT}};
// The character-filter bits, in the order the own look takes the first one set.
constexpr int kFilterBits[] = {N_ALL, N_DIGIT, N_YES_NO, N_ALPHA, N_NUMERIC, N_ALPHNUM, N_FCMASK, N_EDMASK};

TmStyle builtin_style(const char* name, int protect = 0, int active = TM_STYLE_UNCHANGED) {
    TmStyle s;
    s.name = name;
    s.protect_mask = protect;
    s.protect = protect;
    s.active = active;
    return s;
}

const std::vector<TmStyle>& builtin_styles() {
    static const std::vector<TmStyle> styles = {
        builtin_style("edit"),   builtin_style("visit", 5), builtin_style("change"),
        builtin_style("@ovi", 5), builtin_style("active", 0, TM_STYLE_ACTIVE),
        builtin_style("inactive", 0, TM_STYLE_INACTIVE), builtin_style("show", 7), builtin_style("@oprot", 7),
        builtin_style("all_def"),
    };
    return styles;
}

const std::vector<TmModality>& builtin_modalities() {
    static const std::vector<TmModality> modalities = {
        {"primary_key", {"edit", "edit", "visit", "visit", "edit", "edit"}},
        {"updatable", {"edit", "edit", "visit", "change", "edit", "edit"}},
        {"non_updatable", {"edit", "show", "visit", "show", "show", "edit"}},
        {"new_button", {"active", "inactive", "active", "inactive", "inactive", "inactive"}},
        {"continue_button", {"inactive", "inactive", "active", "active", "active", "inactive"}},
        {"continue_view_button", {"inactive", "inactive", "active", "inactive", "inactive", "inactive"}},
        {"clear_button", {"active", "active", "active", "active", "active", "inactive"}},
        {"close_button", {"inactive", "active", "active", "active", "active", "inactive"}},
        {"copy_button", {"active", "active", "active", "active", "active", "inactive"}},
        {"save_button", {"inactive", "active", "inactive", "active", "active", "inactive"}},
        {"save_immed_button", {"active", "active", "inactive", "active", "active", "inactive"}},
        {"view_button", {"active", "inactive", "active", "inactive", "inactive", "inactive"}},
        {"view_once_button", {"active", "inactive", "inactive", "inactive", "inactive", "inactive"}},
        {"delete_button", {"inactive", "inactive", "inactive", "active", "active", "inactive"}},
        {"", {"all_def", "all_def", "all_def", "all_def", "all_def", "all_def"}},
    };
    return modalities;
}

struct StyleLists {
    std::vector<TmStyle> styles;
    std::vector<TmModality> modalities;
};
StyleLists& loaded() {
    static StyleLists lists;
    return lists;
}

bool same_name(const std::string& a, const char* b) { return txt_strnicmp(a.c_str(), b, -1) == 0; }

template <typename T>
const T* find_named(const std::vector<T>& list, const char* name) {
    for (const T& entry : list)
        if (same_name(entry.name, name)) return &entry;
    return nullptr;
}

template <typename T>
void store_named(std::vector<T>* list, T entry) {
    for (T& existing : *list) {
        if (same_name(existing.name, entry.name.c_str())) {
            existing = std::move(entry);
            return;
        }
    }
    list->push_back(std::move(entry));
}

// ---- Widgets -----------------------------------------------------------------------------

bool is_text_kind(int type) { return type <= 3; }
bool is_button_kind(int type) { return type >= WT_PUSH_BUTTON && type <= WT_CHECK_BOX; }
bool is_list_kind(int type) { return type >= WT_OPTION_MENU && type <= WT_COMBO_BOX; }

int first_field_number(const FieldRecord* field) { return field->elements[0].field_number; }
bool is_wrapped(const FieldRecord* field) { return (field->elements[0].input & INPUT_WRAP) != 0; }

// The occurrences a field has, else its on-screen elements.
int occurrence_count(FieldRecord* field) {
    const int occurrences = sm_max_occur(first_field_number(field));
    return occurrences > 0 ? occurrences : field->element_count;
}

const TmOwnLook* own_look_of(FieldRecord* field) {
    static const TmOwnLook kZero{};
    const ExtRecord* record = ext_find(field->header.ext, EXT_TM_8);
    return record != nullptr ? reinterpret_cast<const TmOwnLook*>(record) : &kZero;
}

// The automatic modality of a field from its table view; null for a field of no view.
const char* automatic_modality(FieldRecord* field) {
    const bool link = field->widget_type == WT_TM_LINK;
    if (!link && tm_is_yes(tm_prop_get_widget(field, DM_VERCOL, 0))) return "non_updatable";
    for (ScreenTableView* view = tm_tv_object_first(field->header.owner); view != nullptr; view = view->next) {
        bool member = false;
        for (FieldRecord* m = tm_tv_first_member(view); m != nullptr && !member; m = tm_tv_next_member(m))
            member = m == field;
        if (!member) continue;
        if (!tm_is_yes(tm_prop_get_tv(view, DM_UPDATABLE, 0))) return "non_updatable";
        const char* column = link ? nullptr : tm_prop_get_widget(field, DM_COLUMN, 0);
        if (column != nullptr) {
            const int keys = tm_prop_count_tv(view, DM_PKEY);
            for (int k = 0; k < keys; ++k) {
                const char* key = tm_prop_get_tv(view, DM_PKEY, k);
                if (key != nullptr && std::strcmp(key, column) == 0) return "primary_key";
            }
        }
        return "updatable";
    }
    return nullptr;
}

// Calls a style procedure with its call text, telling the debugger hook
// before and after, and of a failure. The procedure's integer value, or the
// failure's number.
int call_procedure(const std::string& text) {
    if (tm_debugger_active()) tm_debugger_tell(TM_DBG_ENTER, text.c_str());
    CalcValue value{};
    const int failed = zel_call_ctrl_value(text.c_str(), &value);
    const bool integer = value.type == CALC_INTEGER || value.type == CALC_LOGICAL;
    int result = 0;
    if (failed != 0) {
        result = integer ? static_cast<int>(value.v.integer) : failed;
        if (tm_debugger_active())
            tm_debugger_tell(TM_DBG_ERROR, tm_msg_text(result).c_str());
    } else if (integer) {
        result = static_cast<int>(value.v.integer);
    }
    calc_value_free(&value);
    if (tm_debugger_active()) tm_debugger_tell(TM_DBG_EXIT, text.c_str());
    return result;
}

// The call text of a widget's style procedure: "%s '%s' %d %d %d" with the
// procedure, the style, the mode, the field number and the occurrence.
std::string widget_call_text(const TmStyle& style, int mode, int field_number, int occurrence) {
    return style.procedure + " '" + style.name + "' " + std::to_string(mode) + " " + std::to_string(field_number) +
           " " + std::to_string(occurrence);
}

// The call text of a menu item's style procedure: "%s '%s' %d '%s' %d" with the
// procedure, the style, the mode, the menu and the item's index.
std::string menu_call_text(const TmStyle& style, int mode, const std::string& menu, int item) {
    return style.procedure + " '" + style.name + "' " + std::to_string(mode) + " '" + menu + "' " +
           std::to_string(item);
}

// Step 1: the colour kinds through the property interface, then the attributes.
void apply_colours(const TmStyle& s, FieldRecord* field, const TmOwnLook& o, int b) {
    const int fn = first_field_number(field);
    const ObjectId id = pr_id_of_record(kRegistry, field);
    const int bg_kind = (s.colour_mask & TM_STYLE_BG_BITS) == 0 ? o.bg_kind : 0;
    pr_set_int(kRegistry, id, 0, kPrBgColorType, 0, bg_kind);
    if (bg_kind == CLR_TYPE_NAMED && o.bg_name[0] != '\0') pr_set_str(kRegistry, id, 0, kPrBgColorName, 0, o.bg_name);
    const int fg_kind = (s.colour_mask & TM_STYLE_FG_BITS) == 0 ? o.fg_kind : 0;
    pr_set_int(kRegistry, id, 0, kPrFgColorType, 0, fg_kind);
    if (fg_kind == CLR_TYPE_NAMED && o.fg_name[0] != '\0') pr_set_str(kRegistry, id, 0, kPrFgColorName, 0, o.fg_name);

    const int attribute = (o.colour & ~s.colour_mask) | (s.colour & s.colour_mask);
    const int saved = sm_option(ENTEXT_OPTION, 1);
    if (b == 0 || is_wrapped(field)) {
        const int occurrences = occurrence_count(field);
        for (int k = 1; k <= occurrences; ++k) sm_o_achg(fn, k, 0);
        for (int e = 0; e < field->element_count; ++e) sm_chg_attr(field->elements[e].field_number, attribute);
    } else if (s.colour_mask != 0) {
        sm_o_achg(fn, b, attribute);
    }
    sm_option(ENTEXT_OPTION, saved);
}

// Step 2: protection, per occurrence or on the field as a whole.
void apply_protection(const TmStyle& s, FieldRecord* field, const TmOwnLook& o, int b) {
    const int fn = first_field_number(field);
    const int protect = (o.protect & ~s.protect_mask) | (s.protect & s.protect_mask);
    const bool whole_field = dm_set_tm_protect_elements(-1) != 0 || is_wrapped(field);
    if (b > 0 && !whole_field) {
        sm_o_bitop(fn, b, BIT_CLR, N_ALLPROTECT);
        for (const ProtectBit& p : kProtectBits)
            if ((protect & p.value) != 0) sm_o_bitop(fn, b, BIT_SET, p.bit);
    } else if (b == 0 || b == 1) {
        sm_t_bitop(fn, BIT_CLR, N_ALLPROTECT);
        sm_t_bitop(fn, BIT_CLR, N_OPROTECT);
        for (const ProtectBit& p : kProtectBits)
            if ((protect & p.value) != 0) sm_t_bitop(fn, BIT_SET, p.bit);
    }
}

// Steps 3 and 4: the character filter and the required flag of text fields.
void apply_text_flags(const TmStyle& s, FieldRecord* field, const TmOwnLook& o, int b) {
    const int fn = first_field_number(field);
    int filter = s.char_filter & 0x7fff;
    if (filter == 0) filter = o.char_filter;
    if (b == 0 || is_wrapped(field)) sm_t_bitop(fn, BIT_SET, filter);
    else sm_o_bitop(fn, b, BIT_SET, filter);
    const int operation = o.required == 1 ? BIT_SET : BIT_CLR;
    if (b == 0) sm_t_bitop(fn, operation, N_REQD);
    else sm_o_bitop(fn, b, operation, N_REQD);
}

// Step 5: the active state of buttons.
void apply_active(const TmStyle& s, FieldRecord* field, const TmOwnLook& o, int b) {
    bool disable = o.disabled == 1;
    if (s.active == TM_STYLE_ACTIVE) disable = false;
    else if (s.active == TM_STYLE_INACTIVE) disable = true;
    const int fn = first_field_number(field);
    ScreenRecord* screen = field->header.owner;
    if (b > 0) {
        scr_fld_enable_set(screen, fn, b, disable ? 0 : 1);
        return;
    }
    const int last = std::max(sm_max_occur(fn), static_cast<int>(field->element_count));
    for (int k = 1; k <= last; ++k) scr_fld_enable_set(screen, fn, k, disable ? 0 : 1);
}

// Applies a style to a field at occurrence b (0: all); the procedure's result.
int apply_style(const TmStyle& s, FieldRecord* field, int mode, int b) {
    const TmOwnLook& o = *own_look_of(field);
    const int type = field->widget_type;
    if (is_text_kind(type) || is_button_kind(type) || is_list_kind(type)) apply_colours(s, field, o, b);
    if (is_text_kind(type) || is_list_kind(type)) apply_protection(s, field, o, b);
    if (is_text_kind(type)) apply_text_flags(s, field, o, b);
    if (is_button_kind(type)) apply_active(s, field, o, b);
    if (s.procedure.empty()) return 0;
    const std::string text = widget_call_text(s, mode, first_field_number(field), b);
    const bool selected = scr_wselect_screen(field->header.owner) >= 0;
    const int result = call_procedure(text);
    if (selected) sm_wdeselect();
    return result;
}

// A colour name into an own look's field, cut to what it holds.
void copy_name(char (&out)[TM_STYLE_NAME_MAX + 1], const char* name) {
    const size_t length = strnlen(name, TM_STYLE_NAME_MAX);
    std::memcpy(out, name, length);
    out[length] = '\0';
}

// Every field of the current screen, taken at its first element.
std::vector<FieldRecord*> screen_fields() {
    std::vector<FieldRecord*> fields;
    ScreenRecord* screen = scr_current();
    if (screen == nullptr) return fields;
    for (int n = 0; n < screen->element_count; ++n) {
        ElementRecord* element = screen->elements[n];
        if (element != nullptr && element->field != nullptr && element == element->field->elements) {
            fields.push_back(element->field);
        }
    }
    return fields;
}

// ---- Menus -------------------------------------------------------------------------------------

struct MenuPlace {
    int location;
    const char* script;
};

// The styles of one menu's items, then of its submenus. path holds the menus
// being styled above this one: a submenu that leads back to one of them (a
// menu may name itself, directly or through others) is not entered again,
// so a loop ends and every menu of it is styled once.
void menu_styles(const MenuPlace& place, const std::string& menu, int mode, std::vector<std::string>* path) {
    path->push_back(menu);
    for (int k = 0;; ++k) {
        const int type = sm_mnitem_get_int(place.location, place.script, menu.c_str(), k, MNI_TYPE);
        if (type <= 0) break;
        const char* tm_class = sm_mnitem_get_str(place.location, place.script, menu.c_str(), k, MNI_TM_CLASS);
        const TmStyle* s =
            tm_class != nullptr && *tm_class != '\0' ? tm_style_of_modality(std::string(tm_class).c_str(), mode) : nullptr;
        if (s != nullptr) {
            if (s->active == TM_STYLE_ACTIVE || s->active == TM_STYLE_INACTIVE)
                sm_mnitem_change(place.location, place.script, menu.c_str(), k, MNI_ACTIVE,
                                 s->active == TM_STYLE_ACTIVE ? 1 : 0, nullptr);
            if (!s->procedure.empty()) call_procedure(menu_call_text(*s, mode, menu, k));
        }
        if (type == kItemSubmenu) {
            const char* submenu = sm_mnitem_get_str(place.location, place.script, menu.c_str(), k, MNI_SUBMENU);
            if (submenu != nullptr && *submenu != '\0' &&
                std::find(path->begin(), path->end(), submenu) == path->end())
                menu_styles(place, std::string(submenu), mode, path);
        }
    }
    path->pop_back();
}

// The menu styles of one slot; false when it holds no menu with items.
bool slot_menu_styles(int slot, int mode) {
    InstalledMenu* installed = mnu_scope_top(slot);
    if (installed == nullptr || installed->menu == nullptr || installed->menu->items == nullptr) return false;
    const std::string menu = installed->menu_name != nullptr ? installed->menu_name : "";
    std::vector<std::string> path;
    menu_styles(MenuPlace{installed->location, installed->script_name}, menu, mode, &path);
    return true;
}

void all_menu_styles(int mode) {
    if (mnu_hook_get() == nullptr) return;
    for (int slot = 0; slot < kMenuSlots; ++slot) slot_menu_styles(slot, mode);
}

}  // namespace

// ---- Tables ------------------------------------------------------------------------------------

void tm_style_normalise(TmStyle* style) {
    if ((style->colour_mask & TM_STYLE_BG_BITS) != 0) style->colour_mask |= TM_STYLE_BG_BITS;
    if ((style->colour_mask & TM_STYLE_FG_BITS) != 0) style->colour_mask |= TM_STYLE_FG_BITS;
    if ((style->colour & TM_STYLE_CONTAINER_BG) != 0) style->colour &= ~TM_STYLE_BG_COLOUR_BITS;
}

void tm_style_store(TmStyle style) { store_named(&loaded().styles, std::move(style)); }
void tm_modality_store(TmModality modality) { store_named(&loaded().modalities, std::move(modality)); }

void tm_styles_clear() {
    loaded().styles.clear();
    loaded().modalities.clear();
}

const std::vector<TmStyle>& tm_loaded_styles() { return loaded().styles; }
const std::vector<TmModality>& tm_loaded_modalities() { return loaded().modalities; }

const TmStyle* tm_style_of_modality(const char* modality, int mode) {
    if (modality == nullptr || mode < 0 || mode >= TM_STYLE_MODES) return nullptr;
    if (const TmModality* m = find_named(loaded().modalities, modality))
        return find_named(loaded().styles, m->styles[mode].c_str());
    if (const TmModality* m = find_named(builtin_modalities(), modality))
        return find_named(builtin_styles(), m->styles[mode].c_str());
    return nullptr;
}

// ---- Applying styles ---------------------------------------------------------------------------

int tm_style_apply_widget(FieldRecord* field, int mode, int first, int count) {
    if (field == nullptr || field->elements == nullptr) return 0;
    ScrCurrentScope scope(field->header.owner);
    const char* stored = tm_prop_get_widget(field, DM_MODALITY, 0);
    const std::string modality = stored != nullptr ? stored : "";
    if (same_name(modality, kNone)) return 0;
    const TmStyle* s = nullptr;
    if (!modality.empty() && !same_name(modality, kDefault)) {
        s = tm_style_of_modality(modality.c_str(), mode);
        if (s == nullptr || txt_strnicmp(s->name.c_str(), kNone, kNoneLength) == 0) s = tm_style_of_modality("", mode);
    } else {
        const char* automatic = automatic_modality(field);
        if (automatic == nullptr) return 0;
        s = tm_style_of_modality(automatic, mode);
    }
    if (s == nullptr) return 0;
    if (first == 0) return apply_style(*s, field, mode, 0);
    for (int k = first; k < first + count; ++k)
        if (const int result = apply_style(*s, field, mode, k)) return result;
    return 0;
}

int tm_style_apply_screen(int mode) {
    if (mode < 0 || mode >= TM_STYLE_MODES) return DM_TM_BAD_MODE;
    if (tm_switch_styles() == 0) return 0;
    all_menu_styles(mode);
    for (FieldRecord* field : screen_fields())
        if (const int result = tm_style_apply_widget(field, mode, 0, 0)) return result;
    return 0;
}

int tm_style_apply_view(TmTableView* view, int mode, int first, int count) {
    if (tm_switch_styles() == 0 || view == nullptr || view->object == nullptr) return 0;
    for (FieldRecord* m = tm_tv_first_member(view->object); m != nullptr; m = tm_tv_next_member(m))
        if (const int result = tm_style_apply_widget(m, mode, first, count)) return result;
    return 0;
}

int tm_style_record_looks() {
    for (FieldRecord* field : screen_fields()) {
        if (ext_find(field->header.ext, EXT_TM_8) != nullptr) continue;
        auto* look = reinterpret_cast<TmOwnLook*>(ext_get_or_add(&field->header, EXT_TM_8, sizeof(TmOwnLook)));
        if (look == nullptr) return SM_MALLOC;
        const int fn = first_field_number(field);
        look->colour = sm_finquire(fn, FD_ATTR);
        for (const ProtectBit& p : kProtectBits)
            if (sm_bitop(fn, BIT_TST, p.bit) > 0) look->protect |= p.value;
        for (int bit : kFilterBits) {
            if (sm_bitop(fn, BIT_TST, bit) > 0) {
                look->char_filter = bit;
                break;
            }
        }
        look->required = sm_bitop(fn, BIT_TST, N_REQD) > 0 ? 1 : 0;
        look->disabled = is_button_kind(field->widget_type) && sm_o_bitop(fn, 1, BIT_TST, N_TPROTECT) > 0 ? 1 : 0;
        char name[CLR_NAME_MAX + 1];
        look->fg_kind = clr_edit_read(field->header.ext, kFgEdit, name);
        copy_name(look->fg_name, name);
        look->bg_kind = clr_edit_read(field->header.ext, kBgEdit, name);
        copy_name(look->bg_name, name);
    }
    return 0;
}

int tm_style_apply_current_menu() {
    if (mnu_hook_get() == nullptr) return -1;
    const int slot = mnu_shown_scope();
    if (slot < 0 || slot >= kMenuSlots) return -1;
    TmTransaction* t = tm_current();
    return slot_menu_styles(slot, t != nullptr ? t->mode : 0) ? 0 : -1;
}

int tm_style_class_changed(FieldRecord* field) {
    TmTransaction* t = tm_current();
    if (t == nullptr || field == nullptr || tm_switch_styles() == 0) return 0;
    int result = tm_style_apply_widget(field, t->mode, 0, 0);
    if (result != 0 || t->mode != TM_UPDATE_MODE) return result;
    for (TmTableView* view = t->tv_list; view != nullptr; view = view->next) {
        bool member = false;
        for (FieldRecord* m = view->object != nullptr ? tm_tv_first_member(view->object) : nullptr;
             m != nullptr && !member; m = tm_tv_next_member(m))
            member = m == field;
        if (!member) continue;
        for (const BiRange& r : view->bi_ranges) {
            result = tm_style_apply_widget(field, TM_UPDATE_OLD_OCC_MODE, r.first, r.last - r.first + 1);
            if (result != 0) return result;
        }
        break;
    }
    return result;
}
