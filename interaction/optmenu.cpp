// Option menus and combo boxes: item lists, their keys and the character-mode
// list window. See optmenu.h.
#include "interaction/optmenu.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/alloc.h"
#include "foundation/install.h"
#include "interaction/fieldnav.h"
#include "interaction/inputloop.h"
#include "interaction/keyhandler.h"
#include "interaction/keysource.h"
#include "interaction/letters.h"
#include "interaction/scrlpos.h"
#include "interaction/scrollarray.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "props/fldfset.h"
#include "props/objid.h"
#include "props/widgetops.h"
#include "screens/bits.h"
#include "screens/fieldindex.h"
#include "screens/fieldquery.h"
#include "screens/itemref.h"
#include "screens/occur.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "screens/scropen.h"
#include "screens/viewport.h"
#include "sm_display.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_install.h"
#include "sm_keys.h"
#include "sm_window.h"

namespace {

// The list window's element attribute drops the inherited-background and
// underline bits of the option field's.
constexpr uint32_t kListAttributeDropped = 0x4020;
// The list window is a pop-up of the runtime and keeps its size.
constexpr uint32_t kListWindowFlags = SCR_RUNTIME_POPUP | SCR_PERSIST_10000;
// Rows a list window keeps at least when it would pass the bottom of the display.
constexpr int kMinimumRows = 5;
// The highest logical key.
constexpr int kLastLogicalKey = 324;
// The entry function of the list field.
constexpr char kListEntryFunction[] = "fentry";

// The list being built or shown.
struct OptionState {
    ObjectId building_id = 0;      // answered by sm_optmnu_id
    bool building = false;         // a list is being built; also the list window's just-opened mark
    // The option field whose list the list window shows.
    uint32_t option_window = 0;
    int option_field_number = 0;
    uint32_t list_window = 0;
    bool driver_shows = false;     // the window system shows the drop-down
    FieldRecord* driver_field = nullptr;
};
OptionState g_optmenu;

bool is_option_widget(const FieldRecord* field) {
    return field != nullptr && (field->widget_type == WT_OPTION_MENU || field->widget_type == WT_COMBO_BOX);
}

OptionMenuItems* optmenu_items_of(FieldRecord* field) {
    if (field == nullptr || (field->widget_flags & WIDGET_OPTION_ITEMS) == 0) return nullptr;
    return reinterpret_cast<OptionMenuItems*>(ext_find(field->header.ext, EXT_OPTION_ITEMS));
}

const char* texts_of(const OptionMenuItems* items) { return reinterpret_cast<const char*>(items + 1); }

std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// A text of at most length bytes, ending at its first zero byte.
std::string bounded_text(const uint8_t* data, int length) {
    int n = 0;
    while (n < length && data[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(n));
}

// The value of occurrence k (0: the one the element shows) of field number n
// of a screen.
std::string field_value(ScreenRecord* screen, int n, int k) {
    ScrCurrentScope scope(screen);
    const char* text = sm_o_fptr(n, k);
    return text != nullptr ? trimmed(text) : std::string();
}

// The item source attribute: kind, rows and screen name. False when the field
// has none.
struct ItemSource {
    int kind = OPTMNU_OCCURRENCES;
    int rows = 0;
    std::string screen;
};
bool item_source(FieldRecord* field, ItemSource* out) {
    int length = 0;
    const uint8_t* data = edit_get(field->header.ext, ATTR_OPTION_SOURCE, &length);
    if (data == nullptr) return false;
    if (length >= 1) out->kind = data[0] <= OPTMNU_STORED ? data[0] : OPTMNU_OCCURRENCES;
    if (length >= 2) out->rows = data[1];
    if (length > 2) out->screen = bounded_text(data + 2, length - 2);
    return true;
}

// ---- Reading the items of each source ------------------------------------------

void stored_items(FieldRecord* field, std::vector<std::string>* texts) {
    int length = 0;
    for (int n = 1; const uint8_t* data = edit_get_nth(field->header.ext, ATTR_OPTION_ITEM, n, &length); ++n)
        texts->push_back(bounded_text(data, length));
}

void occurrence_items(FieldRecord* field, std::vector<std::string>* texts) {
    const int used = fld_widget_num_occurs(field);
    const int n = field->elements[0].field_number;
    for (int k = 1; k <= used; ++k) texts->push_back(field_value(field->header.owner, n, k));
}

// Opens the source screen as a window and takes the value of each field
// occurrence in tab order. False when the screen cannot be opened.
bool screen_items(FieldRecord* field, const std::string& name, std::vector<std::string>* texts) {
    const ObjectId previous_id = g_optmenu.building_id;
    const bool previous_building = g_optmenu.building;
    g_optmenu.building_id = pr_id_of_record(0, field);
    g_optmenu.building = true;
    const int opened = sm_r_window(name.c_str(), 0, 0);
    if (opened == 0) {
        ScreenRecord* source = scr_current();
        const uint32_t source_id = source->window_id;
        int occurrence = 0;
        const int first = nav_next_field(-1, &occurrence, 0, NAV_FORWARD);
        std::set<std::pair<int, int>> seen;
        int index = first;
        while (index >= 0 && seen.insert({index, occurrence}).second) {
            texts->push_back(field_value(source, index + 1, occurrence));
            index = nav_next_field(index, &occurrence, 0, NAV_FORWARD);
        }
        if (ScreenRecord* now = scr_current(); now != nullptr && now->window_id == source_id) sm_close_window();
    } else if (xi_control_hook() != nullptr) {
        scr_open_error(opened);
    }
    g_optmenu.building_id = previous_id;
    g_optmenu.building = previous_building;
    return opened == 0;
}

// A record holding the texts, or null when memory is exhausted.
OptionMenuItems* items_record(const ItemSource& source, const std::vector<std::string>& texts) {
    size_t bytes = 0;
    for (const std::string& t : texts) bytes += t.size() + 1;
    auto* items = reinterpret_cast<OptionMenuItems*>(ext_new(EXT_OPTION_ITEMS, sizeof(OptionMenuItems) + bytes));
    if (items == nullptr) return nullptr;
    items->kind = source.kind;
    items->rows = source.rows;
    items->count = static_cast<int>(texts.size());
    items->bytes = bytes;
    char* out = reinterpret_cast<char*>(items + 1);
    for (const std::string& t : texts) {
        std::memcpy(out, t.c_str(), t.size() + 1);
        out += t.size() + 1;
    }
    return items;
}

// ---- Showing a choice -------------------------------------------------------------

// Shows item `index` in the option field: a list of the field's own
// occurrences scrolls to it, any other puts its text into the element.
void show_item(ElementRecord* element, const OptionMenuItems* items, int index) {
    FieldRecord* field = element->field;
    ScreenRecord* screen = field->header.owner;
    if (items->kind == OPTMNU_OCCURRENCES) {
        scrl_field_position_set(screen, field->elements[0].field_number, index, -1);
    } else if (const char* text = optmnu_item_text(items, index)) {
        ScrCurrentScope scope(screen);
        sm_putfield(element->field_number, text);
    }
    if (ControlHook hook = xi_control_hook()) hook(CTL_OPTION_SELECTION, index, field);
}

// Steps the choice by a key from *index: 1, or -1 when a character matches no
// item (nothing changes then).
int select_by_key(ElementRecord* element, const OptionMenuItems* items, int* index, int key) {
    const int count = items->count;
    int next = *index;
    const int page = items->rows > 1 ? items->rows - 1 : (items->rows == 1 ? 1 : 10);
    switch (key) {
        // A page from the last item goes round to the first and back from
        // the first to the last; from anywhere else it stops at the end.
        case SPGU: next = next >= count ? 1 : std::min(next + page, count); break;
        case SPGD: next = next == 1 ? count : std::max(next - page, 1); break;
        case DARR: next = next >= count ? 1 : next + 1; break;
        case UARR: next = next <= 1 ? count : next - 1; break;
        default: {
            if (key < 1 || key > 255) return 1;
            std::vector<const char*> texts;
            for (int i = 1; i <= count; ++i) texts.push_back(optmnu_item_text(items, i));
            next = *index % count + 1;
            if (match_in_list(key, &next, texts.data(), count) != 0) return -1;
            break;
        }
    }
    *index = next;
    show_item(element, items, next);
    return 1;
}

// ---- The character-mode list window ------------------------------------------------

// Rows the list window shows at display line `line`.
int list_rows(const OptionMenuItems* items, int line) {
    int rows = items->rows > 0 ? items->rows : items->count;
    const int height = scr_display_geometry().lines;
    if (rows > kMinimumRows && line + rows + 2 > height) {
        if (height <= 6) rows = height - 2;
        else rows = height - line - 2 >= kMinimumRows ? height - line - 2 : kMinimumRows;
    }
    return std::max(rows, 1);
}

// Opens "ixoptmnu" below the element, sized and filled with the items, the
// cursor on item `index`. 0, or -2 when it cannot be opened.
int list_window_open(ElementRecord* element, const OptionMenuItems* items, int index) {
    FieldRecord* field = element->field;
    ScreenRecord* screen = field->header.owner;
    const int line_origin = screen->line_offset != VIEWPORT_UNSET ? screen->line_offset : 0;
    const int column_origin = screen->column_offset != VIEWPORT_UNSET ? screen->column_offset : 0;
    const int line = line_origin + element->line + 1;
    const int column = std::max(column_origin + element->column - 1, 0);

    const int internal = scr_open_internal_set(1);
    const int opened = sm_r_window(OPTMNU_LIST_SCREEN, line, column);
    scr_open_internal_set(internal);
    if (opened != 0) return -2;
    ScreenRecord* window = scr_current();
    FieldRecord* list = scr_field_of(window, 1);
    auto fail = [&] {
        if (ScreenRecord* now = scr_current(); now != nullptr && now == window) sm_close_window();
        return -2;
    };
    if (list == nullptr) return fail();

    int length = 0;
    if (const uint8_t* tag = edit_get(field->header.ext, ATTR_HELP_TAG, &length)) {
        const std::vector<uint8_t> copy(tag, tag + length);
        if (edit_put(&list->header.ext, ATTR_HELP_TAG, copy.data(), length) != 0) return fail();
    }
    const int rows = list_rows(items, line);
    int width = fld_widget_display_length(field);
    for (int i = 1; i <= items->count; ++i) width = std::max(width, static_cast<int>(std::strlen(optmnu_item_text(items, i))));
    width = std::min(width, fld_value_length(field));
    width = std::min(width, scr_display_geometry().columns - column - 2);
    width = std::max(width, 1);

    window->flags |= kListWindowFlags;
    window->background = screen->background;
    if (scr_size_set(window, rows + 2, width + 2) < 0) return fail();
    sm_viewport(line, column, rows + 2, width + 2, 0, 0);
    if (fld_fset_rec(list, FD_LENG, width) != 0 || fld_fset_rec(list, FD_ASIZE, rows) != 0) return fail();
    // A window smaller than the list field it was stored with keeps the
    // field's size until the field is made smaller; then it takes its own.
    if (window->lines != rows + 2) {
        if (scr_size_set(window, rows + 2, width + 2) < 0) return fail();
        sm_viewport(line, column, rows + 2, width + 2, 0, 0);
    }
    // Items as long as the option field holds shift into view in a narrower list.
    if (const int maximum = fld_value_length(field); maximum > width && fld_fset_rec(list, FD_SHLENG, maximum) != 0)
        return fail();
    const uint32_t attribute = element->display_attribute & ~kListAttributeDropped;
    for (int i = 0; i < list->element_count; ++i) {
        list->elements[i].display_attribute = attribute;
        list->elements[i].attribute = attribute;
    }
    if (items->count > rows && fld_scrolling_new(list, items->count, 0, 0) == nullptr) return fail();
    scr_fixup_structure(window);
    const int list_number = list->elements[0].field_number;
    for (int i = 1; i <= items->count; ++i)
        if (sm_o_putfield(list_number, i, optmnu_item_text(items, i)) != 0) return fail();
    window->flags |= SCR_REDRAW;
    g_optmenu.building = true;
    const int target = std::clamp(index, 1, items->count);
    if (list->scroll != nullptr) scrl_goto_occurrence_field(list->scroll, target);
    else sm_o_gofield(list_number, target);
    return 0;
}

// The option field whose list the list window shows, with its element; null
// when its screen has gone.
ElementRecord* shown_option_element() {
    ScreenRecord* screen = scr_window_by_id(g_optmenu.option_window);
    return screen != nullptr ? scr_element_of(screen, g_optmenu.option_field_number) : nullptr;
}

// Puts the item at the list window's cursor into the option field.
void choose_at_cursor() {
    ScreenRecord* window = scr_window_by_id(g_optmenu.list_window);
    ElementRecord* option = shown_option_element();
    if (window == nullptr || option == nullptr || window->current_element == nullptr) return;
    const OptionMenuItems* items = optmenu_items_of(option->field);
    if (items == nullptr) return;
    ScrCurrentScope scope(window);
    show_item(option, items, fld_elem_occurrence(window->current_element));
}

// The list field's entry function: the first entry after opening only clears
// the just-opened mark; later entries show the item entered in the option field.
int list_field_entry(int, char*, int occurrence, int context) {
    if ((context & K_EXIT) != 0) return 0;
    if (g_optmenu.building) {
        g_optmenu.building = false;
        return 0;
    }
    ElementRecord* option = shown_option_element();
    const OptionMenuItems* items = option != nullptr ? optmenu_items_of(option->field) : nullptr;
    if (items != nullptr && occurrence >= 1 && occurrence <= items->count) show_item(option, items, occurrence);
    return 0;
}

// How the list loop ended.
enum class LoopEnd {
    kChosen,     // an item was chosen
    kKey,        // with a key for the caller (TAB, BACK, CLAPP, or one pushed back)
    kClosed,     // CLWIN, EXIT, or the list window went away
};

// The list loop. *key receives the key the caller is to see next (0: none).
LoopEnd list_loop(int* key_out) {
    const bool character_mode = xi_control_hook() == nullptr;
    // TAB, BACK and typed characters come back from sm_input; the characters
    // would otherwise be refused by the list field, which takes no input.
    std::vector<std::pair<int, int>> routes;
    std::vector<InstalledFunction> field_functions;
    if (character_mode) {
        for (int k : {int{TAB}, int{BACK}}) routes.emplace_back(k, sm_keyoption(k, KEY_ROUTING, KEY_RETURN));
        for (int k = 1; k < 256; ++k) routes.emplace_back(k, sm_keyoption(k, KEY_ROUTING, KEY_RETURN));
        field_functions = inst_list_take(IK_FIELD_FUNCS);
        InstalledFunction entry{kListEntryFunction, ufn_from(list_field_entry), 0, 0, 0, 0};
        int one = 1;
        sm_install(IK_FIELD_FUNCS, &entry, &one);
    }
    LoopEnd end = LoopEnd::kClosed;
    int key = 0;
    // The list window, or the option field's screen when the window system
    // shows the list: another screen becoming current closes the list.
    const uint32_t home = character_mode ? g_optmenu.list_window : g_optmenu.option_window;
    for (;;) {
        key = character_mode ? sm_input(IN_AUTO) : sm_getkey();
        if (ScreenRecord* now = scr_current(); now == nullptr || now->window_id != home) key = CLWIN;
        if (key > kLastLogicalKey && key != KEY_OPTION_SELECTED) {
            end = LoopEnd::kKey;  // pushed back for the caller
            break;
        }
        if (key == CLWIN || key == EXIT || key <= 0) {
            end = LoopEnd::kClosed;
            break;
        }
        if (key == CLAPP || key == TAB || key == BACK) {
            end = LoopEnd::kKey;
            break;
        }
        if (key == XMIT || key == NL || key == KEY_OPTION_SELECTED || (character_mode && key < 256)) {
            if (character_mode) choose_at_cursor();
            end = LoopEnd::kChosen;
            break;
        }
        if (!character_mode) {
            ElementRecord* option = shown_option_element();
            const OptionMenuItems* items = option != nullptr ? optmenu_items_of(option->field) : nullptr;
            if (items == nullptr) continue;
            int step = key;
            if (key == ' ' || key == RARR) step = DARR;
            if (key == BKSP || key == LARR) step = UARR;
            if (step > 255 && step != DARR && step != UARR && step != SPGU && step != SPGD) continue;
            int index = optmnu_value_index(option);
            if (select_by_key(option, items, &index, step) < 0) sm_bel();
        }
    }
    if (!character_mode) {
        if (key == CLWIN || key == EXIT || key == XMIT || key == NL || key == KEY_OPTION_SELECTED) {
            if (ControlHook hook = xi_control_hook()) hook(CTL_OPTION_DONE, 0, g_optmenu.driver_field);
        }
    } else {
        inst_list_restore(IK_FIELD_FUNCS, std::move(field_functions));
        for (const auto& [k, route] : routes)
            if (route >= 0) sm_keyoption(k, KEY_ROUTING, route);
    }
    *key_out = end == LoopEnd::kKey ? key : 0;
    // A choice moves on from an option element that does not refuse TAB.
    ElementRecord* option = shown_option_element();
    if (end == LoopEnd::kChosen && option != nullptr && (option->input & INPUT_NOTAB) == 0) *key_out = TAB;
    return end;
}

// Puts back the option field's value as it was when the list opened.
void value_restore(const std::string& before, int first_shown) {
    ElementRecord* option = shown_option_element();
    const OptionMenuItems* items = option != nullptr ? optmenu_items_of(option->field) : nullptr;
    if (items == nullptr) return;
    FieldRecord* field = option->field;
    if (items->kind == OPTMNU_OCCURRENCES) {
        scrl_field_position_set(field->header.owner, field->elements[0].field_number, first_shown, -1);
    } else {
        ScrCurrentScope scope(field->header.owner);
        sm_putfield(option->field_number, before.c_str());
    }
}

// Opens the list of the element's field, runs the list loop and closes the
// list. KH_HANDLED, or KH_NOT_MINE when the list window cannot be opened.
int list_run(ElementRecord* element, const OptionMenuItems* items, int index) {
    FieldRecord* field = element->field;
    const OptionState saved = g_optmenu;
    g_optmenu.option_window = field->header.owner->window_id;
    g_optmenu.option_field_number = element->field_number;
    ControlHook hook = xi_control_hook();
    std::string before;
    int first_shown = 1;
    if (hook != nullptr) {
        if (hook(CTL_OPTION_DROP_DOWN, 1, field) == 0) {
            g_optmenu = saved;
            return KH_HANDLED;
        }
        g_optmenu.driver_shows = true;
        g_optmenu.driver_field = field;
        hook(CTL_OPTION_SELECTION, index, field);
    } else {
        before = field_value(field->header.owner, element->field_number, 0);
        first_shown = fld_first_shown_occurrence(field);
        if (list_window_open(element, items, index) != 0) {
            g_optmenu = saved;
            return KH_NOT_MINE;
        }
        g_optmenu.list_window = scr_current()->window_id;
    }
    int key = 0;
    const LoopEnd end = list_loop(&key);
    if (hook != nullptr) {
        if (g_optmenu.driver_shows) hook(CTL_OPTION_DROP_DOWN, 0, field);
    } else {
        if (ScreenRecord* now = scr_current(); now != nullptr && now->window_id == g_optmenu.list_window)
            sm_close_window();
        // Leaving the list without a choice leaves the value as it was.
        if (end == LoopEnd::kClosed) value_restore(before, first_shown);
    }
    g_optmenu = saved;
    if (key != 0) inp_push_key(key);
    return KH_HANDLED;
}

}  // namespace

// ---- Item lists --------------------------------------------------------------------

OptionMenuItems* optmnu_items_built(FieldRecord* field) {
    OptionMenuItems* items = optmenu_items_of(field);
    return items != nullptr && items->rebuild == 0 ? items : nullptr;
}

OptionMenuItems* optmnu_items_build(FieldRecord* field, int only_kind_0) {
    if (!is_option_widget(field)) return nullptr;
    OptionMenuItems* existing = optmenu_items_of(field);
    if (existing != nullptr && existing->rebuild == 0) return existing;
    ItemSource source;
    const bool has_source = item_source(field, &source);
    if (only_kind_0 != 0 && (!has_source || source.kind != OPTMNU_SCREEN_ON_OPEN)) return nullptr;

    std::vector<std::string> texts;
    bool ok = true;
    switch (source.kind) {
        case OPTMNU_STORED: stored_items(field, &texts); break;
        case OPTMNU_OCCURRENCES: occurrence_items(field, &texts); break;
        default: ok = screen_items(field, source.screen, &texts); break;
    }
    // Opening a source screen may have run functions that discarded the list.
    existing = optmenu_items_of(field);
    if (texts.empty()) texts.emplace_back();
    OptionMenuItems* built = ok ? items_record(source, texts) : nullptr;
    if (built == nullptr) {
        if (existing != nullptr) existing->rebuild = 1;
        return nullptr;
    }
    ext_detach_widget(field, EXT_OPTION_ITEMS, 1);
    if (ext_attach_widget(field, &built->ext) == nullptr) {
        sm_ffree(built);
        return nullptr;
    }
    return built;
}

void optmnu_items_invalidate(FieldRecord* field, int discard) {
    OptionMenuItems* items = optmenu_items_of(field);
    if (items == nullptr || g_optmenu.building) return;
    if (discard != 0) ext_detach_widget(field, EXT_OPTION_ITEMS, 1);
    else if (items->kind != OPTMNU_SCREEN_ON_OPEN) items->rebuild = 1;
}

const char* optmnu_item_text(const OptionMenuItems* items, int index) {
    if (items == nullptr || index < 1 || index > items->count) return nullptr;
    const char* text = texts_of(items);
    for (int i = 1; i < index; ++i) text += std::strlen(text) + 1;
    return text;
}

int optmnu_value_index(ElementRecord* element) {
    if (element == nullptr) return 0;
    FieldRecord* field = element->field;
    const OptionMenuItems* items = optmenu_items_of(field);
    if (items == nullptr) return 0;
    const size_t length = static_cast<size_t>(std::max(fld_value_length(field), 0));
    const std::string value = trimmed(field_value(field->header.owner, element->field_number, 0).substr(0, length));
    for (int i = 1; i <= items->count; ++i) {
        if (trimmed(std::string(optmnu_item_text(items, i)).substr(0, length)) == value) return i;
    }
    return 0;
}

bool optmnu_has_no_source(FieldRecord* field) {
    return is_option_widget(field) && edit_get(field->header.ext, ATTR_OPTION_SOURCE, nullptr) == nullptr;
}

// ---- Keys ---------------------------------------------------------------------------

int optmnu_key(KeyEvent* event) {
    const InpCurrent c = inp_current();
    if (c.element == nullptr || !is_option_widget(c.field)) return KH_NOT_MINE;
    const int key = event->key;
    const bool option_menu = c.field->widget_type == WT_OPTION_MENU;
    if (key == KEY_OPTION_SELECTED) return KH_HANDLED;
    if (key == DELE && option_menu) {
        sm_bel();
        return KH_CONSUMED;
    }
    const bool opens = key == OPTDN || key == ZOOM;
    const bool steps = option_menu && ((key >= 1 && key <= 255) || key == DARR || key == UARR);
    if (!opens && !steps) return KH_NOT_MINE;

    FieldRecord* field = c.field;
    const OptionMenuItems* items = optmnu_items_build(field, 0);
    if (items == nullptr || items->count == 0) return KH_NOT_MINE;
    int index = optmnu_value_index(c.element);
    if (index == 0 && key > 255 && key != DARR) index = 1;

    const uint32_t window = c.screen->window_id;
    const int field_number = c.element->field_number;
    const int result = opens ? list_run(c.element, items, index) : select_by_key(c.element, items, &index, key);
    // The list loop may have closed the field's screen.
    ScreenRecord* screen = scr_window_by_id(window);
    ElementRecord* element = screen != nullptr ? scr_element_of(screen, field_number) : nullptr;
    if (element != nullptr && element->field == field) optmnu_items_invalidate(field, 0);
    return result;
}

void opt_menu_list_close(FieldRecord* field) {
    if (!g_optmenu.driver_shows || g_optmenu.driver_field != field) return;
    if (ControlHook hook = xi_control_hook()) hook(CTL_OPTION_DROP_DOWN, 0, field);
    g_optmenu.driver_shows = false;
    g_optmenu.driver_field = nullptr;
}

void optmnu_hooks_install() {
    ScrWindowHooks& h = scr_window_hooks();
    h.option_items_build = [](FieldRecord* field) { optmnu_items_build(field, 1); };
    h.option_items_free = [](FieldRecord* field) { optmnu_items_invalidate(field, 1); };
}

int sm_optmnu_id(void) { return g_optmenu.building_id > 0 ? static_cast<int>(g_optmenu.building_id) : 0; }
