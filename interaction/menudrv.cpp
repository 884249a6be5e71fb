// The character-mode menu driver: menu images, the bar and pull-down menus.
// See menudrv.h.
#include "interaction/menudrv.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>

#include "foundation/kvfile.h"
#include "interaction/grid.h"
#include "interaction/inputloop.h"
#include "interaction/keycodes.h"
#include "interaction/keyhandler.h"
#include "interaction/keynames.h"
#include "interaction/keysource.h"
#include "interaction/menuapi.h"
#include "interaction/menuinst.h"
#include "interaction/menumgr.h"
#include "interaction/mouse.h"
#include "interaction/dirty.h"
#include "interaction/optmenu.h"
#include "interaction/refresh.h"
#include "interaction/scrlpos.h"
#include "interaction/selgroup.h"
#include "interaction/winopen.h"
#include "interaction/zoom.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "props/occprops.h"
#include "screens/memform.h"
#include "screens/msgline.h"
#include "screens/options.h"
#include "screens/screenrec.h"
#include "screens/scrfile.h"
#include "screens/scrimage.h"
#include "screens/scropen.h"
#include "screens/scrread.h"
#include "screens/tabdeck.h"
#include "screens/viewport.h"
#include "screens/winselect.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_install.h"
#include "sm_keys.h"
#include "sm_menu.h"
#include "sm_msgs.h"
#include "sm_option.h"
#include "sm_window.h"

namespace {

// ---- State ---------------------------------------------------------------------------

struct CachedImage {
    std::string name;
    const MenuDef* menu;
    int style;
    std::vector<uint8_t> image;
    std::vector<MenuShownItem> items;
};

// What a character menu changes while it runs, put back when it is left.
struct SavedInput {
    int options[5];
    KeyRouteTable* route;
    LogicalKeyMap* map;
    int no_entry_exit;
    int submenu_count;
    int submenu_state;
    InstalledFunction functions[4];
    bool function_used[4];
    int key_filter;
    int status_updates;
    // The screen current when the menu was entered, its flags word and its
    // entered state.
    ScreenRecord* screen;
    uint32_t screen_flags;
    int32_t entered_field;
    int32_t entered_occurrence;
    int32_t entered_group;
    GridRecord* entered_grid;
    int32_t entered_grid_row;
    TabCardExt* entered_card;
};

// The installed functions switched off while a character menu runs: the key
// change and the default field, screen and group functions.
constexpr int kRestingFunctions[4] = {IK_KEY_CHANGE, IK_DEFAULT_FIELD, IK_DEFAULT_SCREEN, IK_DEFAULT_GROUP};

constexpr int kSavedOptions[5] = {IN_VARROW, IN_HARROW, IN_MNUFOLD, IN_SUBMENU, EXPHIDE_OPTION};
constexpr int kMenuOptionValues[5] = {4, 6, 6, 1, 0};

constexpr int kMaxLevels = 16;

// Bits of the flags word of the screen beneath the menus kept while they run,
// and the repaint bits set meanwhile that outlive the restore.
constexpr uint32_t kScreenRepaintFlags = SCR_LAYOUT_CHANGE | SCR_REPAINT_WINDOW | SCR_REPAINT_ELEMENTS | SCR_REDRAW;
constexpr uint32_t kScreenFlagsKept = SCR_BASE_FORM | SCR_SIBLING | SCR_FROM_FILE | SCR_PERSISTENT_MASK |
                                      SCR_OPENING | SCR_NO_ENTRY_EXIT | SCR_TAB_DECKS | SCR_NESTED_DECKS | kScreenRepaintFlags;

struct DriverState {
    MenuDriverHook hook = nullptr;
    int level = -1;
    int result = 0;
    std::vector<std::unique_ptr<CachedImage>> cache[kMaxLevels];
    CachedImage* shown[kMaxLevels] = {};   // the image last handed out at each level
    ScreenRecord* bar_window = nullptr;   // the bar's window while the bar is entered
    CachedImage* bar = nullptr;
    // The bar's window at rest: kept out of the window stack, below the base
    // form (the stack's menu_bar_window), where the display draws it on the
    // lines reserved for it.
    ScreenRecord* resting = nullptr;
    bool bar_stale = false;   // the shown bar changed while the bar was entered
    ScreenRecord* popup_window = nullptr;   // the menu opened at the pop-up cell
    // The resting bar window is being closed: closing a window tells the menu
    // manager, whose redisplay request must not open another bar meanwhile
    // (the caller of the close decides what the bar shows next).
    bool closing_resting = false;
    bool saved_valid = false;
    SavedInput saved{};
    KeyRouteTable route{};
    LogicalKeyMap map{};
    std::string last_choice;
    bool placing_bar = false;   // the bar window itself takes the reserved lines
    // The installation whose menus are open (the bar's or the pop-up's):
    // submenus are those it bound to the items.
    // (By number: an installation removed meanwhile then binds nothing.)
    bool bound = false;
    unsigned sequence = 0;
};

// Items and menus the driver makes while a menu runs (window-list items, the
// "More_Menu" of a bar wider than the display). Their texts live here; the
// images built from them are dropped with them when the menus are left.
struct MadeItem {
    MenuItemDef def{};
    std::string label;
    std::string control;
};

struct MadeMenu {
    MenuDef def{};
    std::string name;
};

std::deque<MadeItem> g_made_items;
std::deque<MadeMenu> g_made_menus;

DriverState d;

// ---- Display parameters --------------------------------------------------------------

int gap() { return std::max(opt_get(MB_HBUTDIST), 0); }
bool has_border() { return opt_get(MB_BORDSTYLE) != 0xFFFE; }
int display_columns() {
    const int columns = scr_display_columns();
    return columns > 0 ? columns : 80;
}


constexpr char kIndicator = 'X';
constexpr const char* kSubmenuMark = "-->";

char separator_char(int type) {
    switch (type & SEP_TYPE_MASK) {
    case SEP_SINGLE: return '-';
    case SEP_DOUBLE: return '=';
    case SEP_NOLINE: return ' ';
    case SEP_SINGLE_DASHED:
    case SEP_DOUBLE_DASHED: return '.';
    default: return '-';
    }
}

// ---- Items shown -------------------------------------------------------------------

// The driver's own system item in front of the bar's items.
MenuItemDef& system_item() {
    static MenuItemDef item = [] {
        MenuItemDef i{};
        i.type = MI_SUBMENU;
        i.label = const_cast<char*>("==");
        i.mnemonic = -1;
        i.submenu_name = const_cast<char*>(MND_SYSTEM_MENU);
        i.status_text = const_cast<char*>("System menu");
        i.flags = ITEM_FLAG_ACTIVE;
        return i;
    }();
    return item;
}

// The more item at the end of a bar wider than the display: it opens the
// "More_Menu" of the items that did not fit.
MenuItemDef& more_item() {
    static std::string label;
    static MenuItemDef item = [] {
        MenuItemDef i{};
        i.type = MI_SUBMENU;
        i.mnemonic = -1;
        i.name = const_cast<char*>("_more_item");
        i.submenu_name = const_cast<char*>(MND_MORE_MENU);
        i.status_text = const_cast<char*>("Additional items for the Menu Bar");
        i.flags = ITEM_FLAG_ACTIVE;
        return i;
    }();
    const char* text = sm_msg_get(MND_MSG_MORE);
    label = text != nullptr ? text : "";
    label.erase(0, label.find_first_not_of(' ') == std::string::npos ? label.size() : label.find_first_not_of(' '));
    if (label.empty()) label = "More";
    item.label = label.data();
    return item;
}

// The menu shown for a submenu that does not exist or is empty: one item of
// five blanks that does nothing.
const MenuDef& null_menu() {
    static MenuItemDef item = [] {
        MenuItemDef i{};
        i.type = MI_ACTION_BTTN;
        i.label = const_cast<char*>("     ");
        i.mnemonic = -1;
        i.name = const_cast<char*>("_null_item");
        i.status_text = const_cast<char*>("Desired submenu is not available or empty");
        i.flags = ITEM_FLAG_ACTIVE;
        return i;
    }();
    static MenuDef menu = [] {
        MenuDef m{};
        m.name = const_cast<char*>(MND_NULL_MENU);
        m.items = &item;
        return m;
    }();
    return menu;
}

// One action item per open window, from the topmost down, leaving out the
// menu windows: choosing one selects that window ("^wselect n", n counted
// from the base form).
void window_list_items(std::vector<const MenuItemDef*>& out) {
    WindowStack& stack = scr_window_stack();
    ScreenRecord* top = d.bar_window != nullptr ? d.bar_window->below : stack.current;
    int count = 0;
    for (ScreenRecord* s = top; s != nullptr; s = s->below) ++count;
    int position = count - 1;
    for (ScreenRecord* s = top; s != nullptr; s = s->below, --position) {
        char title[256];
        scr_window_title(s, title);
        MadeItem& made = g_made_items.emplace_back();
        made.label = title[0] != '\0' ? title : s->name != nullptr && s->name[0] != '\0' ? s->name : " <?> ";
        made.control = "^wselect " + std::to_string(position);
        made.def.type = MI_ACTION_BTTN;
        made.def.label = made.label.data();
        made.def.control = made.control.data();
        // The window's own mnemonic offset (attribute 56), else an offset
        // past any label: no letter chooses the window.
        constexpr int kNoWindowMnemonic = 127;
        int length = 0;
        const uint8_t* mnemonic = edit_get(s->header.ext, ED_MNEMONIC, &length);
        made.def.mnemonic = mnemonic != nullptr && length >= 1 ? mnemonic[0] : kNoWindowMnemonic;
        made.def.flags = ITEM_FLAG_ACTIVE;
        out.push_back(&made.def);
    }
}

void made_clear() {
    g_made_items.clear();
    g_made_menus.clear();
}

bool shows_type(int type) {
    return type == MI_SEPARATOR || type == MI_SUBMENU || type == MI_ACTION_BTTN || type == MI_TOGGLE_BTTN ||
           type == MT_WINDOWS_LIST;
}

const MenuDef* submenu_of(const MenuItemDef* item) {
    if (d.bound) {
        for (const MenuItemBinding* b = item->bindings; b != nullptr; b = b->next) {
            if (b->sequence == d.sequence && b->submenu != nullptr) return b->submenu->menu;
        }
    }
    if (item->submenu != nullptr) return item->submenu;
    if (item->submenu_name == nullptr) return nullptr;
    for (MenuScript* s = mnu_applic_scripts(); s != nullptr; s = s->next) {
        if (const MenuDef* m = mnu_menu_find(s, item->submenu_name)) return m;
    }
    return nullptr;
}

// A submenu that has items but none that can be chosen is left out.
bool submenu_is_empty(const MenuItemDef* item) {
    const MenuDef* sub = submenu_of(item);
    if (sub == nullptr || sub->items == nullptr) return false;
    for (const MenuItemDef* i = sub->items; i != nullptr; i = i->next) {
        if (i->type == MI_SUBMENU || i->type == MI_ACTION_BTTN || i->type == MI_TOGGLE_BTTN ||
            i->type == MT_WINDOWS_LIST)
            return false;
    }
    return true;
}

std::vector<const MenuItemDef*> items_shown(const MenuDef* menu, int style) {
    std::vector<const MenuItemDef*> out;
    if (style == MND_STYLE_BAR && opt_get(MB_SYSTEM) == 0) out.push_back(&system_item());
    const MenuItemDef* help = nullptr;
    for (const MenuItemDef* i = menu != nullptr ? menu->items : nullptr; i != nullptr; i = i->next) {
        if ((i->flags & ITEM_FLAG_NOT_IN_MENU) != 0 || !shows_type(i->type)) continue;
        if (i->type == MT_WINDOWS_LIST) {
            window_list_items(out);
            continue;
        }
        if (i->type == MI_SEPARATOR && (out.empty() || out.back()->type == MI_SEPARATOR)) continue;
        if (i->type == MI_SUBMENU && (i->flags & ITEM_FLAG_ACTIVE) != 0 && submenu_is_empty(i)) continue;
        if (style == MND_STYLE_BAR && help == nullptr && (i->flags & ITEM_FLAG_IS_HELP) != 0) {
            help = i;
            continue;
        }
        out.push_back(i);
    }
    if (help != nullptr) out.push_back(help);
    return out;
}

std::string key_label_of(const MenuItemDef* item, int style) {
    if ((item->flags & ITEM_FLAG_SHOW_ACCEL) != 0 && item->accel != 0) {
        // The label the key file gives the key (what the terminal's keys are
        // called), else its built-in label.
        const char* label = sm_keylabel(item->accel);
        if (label != nullptr) return label;
    }
    if (style == MND_STYLE_BOX && item->type == MI_SUBMENU) return kSubmenuMark;
    return {};
}

}  // namespace

// ---- Layout --------------------------------------------------------------------------

std::vector<MenuShownItem> mnd_layout(const MenuDef* menu, int style, int* lines, int* columns) {
    const std::vector<const MenuItemDef*> shown = items_shown(menu, style);
    const int g = gap();
    const int max_width = std::max(display_columns() - 4, 1);
    bool toggles = false;
    for (const MenuItemDef* i : shown) toggles = toggles || i->type == MI_TOGGLE_BTTN;
    const int indicator = toggles ? 2 : 0;

    // One item as shown, before it is placed.
    auto shown_of = [&](const MenuItemDef* i) {
        const std::string label = i->label != nullptr ? i->label : "";
        const std::string key = i->type == MI_SEPARATOR ? std::string() : key_label_of(i, style);
        int width = static_cast<int>(label.size());
        if (!key.empty()) width += g + static_cast<int>(key.size());
        width = std::min(width, max_width);
        if (style == MND_STYLE_BOX) width = std::max(width, 2 * g + 1);
        if (style == MND_STYLE_BAR && width == 0) width = 1;
        width = std::min(width + indicator, max_width);
        MenuShownItem s{i == &system_item() ? nullptr : i, 0, 0, width, {}, (i->flags & ITEM_FLAG_ACTIVE) != 0};
        if (i->type == MI_SEPARATOR) {
            s.text.assign(static_cast<size_t>(width), separator_char(static_cast<int>(i->flags)));
            s.active = false;
        } else {
            std::string text(static_cast<size_t>(width), ' ');
            if (indicator != 0 && (i->flags & ITEM_FLAG_INDICATOR) != 0) text[0] = kIndicator;
            const int key_start = width - static_cast<int>(key.size());
            const int room = std::max(key.empty() ? width - indicator : key_start - indicator, 0);
            text.replace(static_cast<size_t>(indicator), std::min<size_t>(label.size(), static_cast<size_t>(room)),
                         label.substr(0, static_cast<size_t>(room)));
            if (!key.empty() && key_start >= indicator) text.replace(static_cast<size_t>(key_start), key.size(), key);
            s.text = text;
        }
        return s;
    };
    std::vector<MenuShownItem> out;
    int widest = 0;
    for (const MenuItemDef* i : shown) {
        out.push_back(shown_of(i));
        widest = std::max(widest, out.back().width);
    }
    const int border = has_border() ? 1 : 0;
    if (style == MND_STYLE_BAR) {
        int column = 0;
        for (MenuShownItem& s : out) {
            s.line = 0;
            s.column = column;
            column += s.width + g;
        }
        // A bar wider than the display is cut after the last item that fits
        // together with the more item, which opens the rest as "More_Menu".
        if (!out.empty() && out.back().column + out.back().width > display_columns()) {
            MenuShownItem more = shown_of(&more_item());
            size_t keep = 0;
            while (keep < out.size() && out[keep].column + out[keep].width + g + more.width <= display_columns()) ++keep;
            MadeMenu& rest = g_made_menus.emplace_back();
            rest.name = MND_MORE_MENU;
            rest.def.name = rest.name.data();
            MenuItemDef** link = &rest.def.items;
            for (size_t n = keep; n < out.size(); ++n) {
                MadeItem& copy = g_made_items.emplace_back();
                copy.def = out[n].item != nullptr ? *out[n].item : system_item();
                copy.def.next = nullptr;
                copy.def.flags &= ~ITEM_FLAG_IS_HELP;
                *link = &copy.def;
                link = &copy.def.next;
            }
            more_item().submenu = &rest.def;
            more.column = keep == 0 ? 0 : out[keep - 1].column + out[keep - 1].width + g;
            out.resize(keep);
            out.push_back(std::move(more));
        }
        // A help item stands at the right edge.
        if (!out.empty() && out.back().item != nullptr && (out.back().item->flags & ITEM_FLAG_IS_HELP) != 0) {
            const int right = display_columns() - out.back().width;
            if (right > out.back().column) out.back().column = right;
        }
        // A more item wider than the display itself is all that could not fit.
        while (!out.empty() && out.back().column + out.back().width > display_columns()) out.pop_back();
        *lines = 1;
        *columns = display_columns();
    } else {
        const int pad = (g + 1) / 2;
        for (size_t n = 0; n < out.size(); ++n) {
            out[n].line = border + static_cast<int>(n);
            out[n].column = pad + border;
            out[n].width = widest;
            if (out[n].text.size() < static_cast<size_t>(widest)) {
                const bool separator = out[n].item != nullptr && out[n].item->type == MI_SEPARATOR;
                if (separator) {
                    out[n].text.assign(static_cast<size_t>(widest), out[n].text.empty() ? '-' : out[n].text[0]);
                } else {
                    // Keep the key label at the right end.
                    const MenuItemDef* i = out[n].item != nullptr ? out[n].item : &system_item();
                    const std::string key = key_label_of(i, style);
                    std::string text = out[n].text.substr(0, out[n].text.size() - key.size());
                    text.resize(static_cast<size_t>(widest) - key.size(), ' ');
                    out[n].text = text + key;
                }
            }
        }
        *lines = static_cast<int>(out.size()) + 2 * border;
        *columns = widest + 2 * (border + pad);
    }
    return out;
}

namespace {

// ---- Image writing -------------------------------------------------------------------

struct Bytes {
    std::vector<uint8_t> b;
    void u8(unsigned v) { b.push_back(static_cast<uint8_t>(v)); }
    void u16(unsigned v) {
        u8(v >> 8);
        u8(v);
    }
    void text0(const std::string& s) {
        b.insert(b.end(), s.begin(), s.end());
        u8(0);
    }
    // A record: short header {type, 0, total length, value} and the body.
    void record(int type, unsigned value, const std::vector<uint8_t>& body) {
        u8(static_cast<unsigned>(type));
        u8(0);
        u16(static_cast<unsigned>(body.size() + 6));
        u16(value);
        b.insert(b.end(), body.begin(), body.end());
    }
};

// An attribute item {length, code, text, 0}.
void text_item(Bytes& list, int code, const char* text) {
    if (text == nullptr) return;
    const std::string s(text, std::min<size_t>(std::strlen(text), 250));
    list.u8(static_cast<unsigned>(s.size() + 3));
    list.u8(static_cast<unsigned>(code));
    list.text0(s);
}

constexpr int kAttrStatus = 6;
constexpr int kAttrHelp = 9;
constexpr int kAttrEntry = 19;
constexpr int kAttrExit = 22;
constexpr int kAttrKeyCode = 39;
constexpr int kAttrSubmenu = 41;
constexpr int kAttrMnemonic = 56;
constexpr int kAttrExtHelp = 71;

std::vector<uint8_t> field_attributes(const MenuShownItem& s, int indicator) {
    Bytes list;
    const MenuItemDef* i = s.item != nullptr ? s.item : &system_item();
    if (i->type == MI_SEPARATOR) return {};
    list.u8(3);
    list.u8(kAttrMnemonic);
    list.u8(!s.active ? 0xFF : i->mnemonic < 0 ? 0xFE : static_cast<unsigned>(i->mnemonic + indicator));
    if (s.active) {
        if (i->type == MI_SUBMENU) text_item(list, kAttrSubmenu, i->submenu_name != nullptr ? i->submenu_name : "_null_menu");
        text_item(list, kAttrStatus, i->status_text);
        text_item(list, kAttrHelp, i->help_tag);
        text_item(list, kAttrExtHelp, i->ext_help_tag);
        // Choosing an item with a control string gives XCTL to the driver,
        // which hands the string over.
        if (i->control != nullptr && (i->type == MI_ACTION_BTTN || i->type == MI_TOGGLE_BTTN)) {
            list.u8(4);
            list.u8(kAttrKeyCode);
            list.u16(XCTL);
        }
    }
    list.u8(0);
    return list.b;
}

}  // namespace

std::vector<uint8_t> mnd_image_build(const MenuDef* menu, int style) {
    int lines = 0;
    int columns = 0;
    const std::vector<MenuShownItem> items = mnd_layout(menu, style, &lines, &columns);
    bool toggles = false;
    for (const MenuShownItem& s : items) toggles = toggles || (s.item != nullptr && s.item->type == MI_TOGGLE_BTTN);
    const int indicator = toggles ? 2 : 0;
    const bool border = style == MND_STYLE_BOX && has_border();
    const uint32_t field_attr = static_cast<uint32_t>(opt_get(MB_FLDATT));

    Bytes out;
    // File header.
    out.u8('K');
    out.u8('V');
    out.u16(10);
    out.u16(0);
    out.u16(SCR_VERSION);
    out.u8(SCR_KIND_SCREEN);
    out.u8(0);
    // Screen record.
    Bytes screen;
    screen.u8(static_cast<unsigned>(lines));
    screen.u8(static_cast<unsigned>(std::min(columns, 254)));
    screen.u16(border ? static_cast<unsigned>(opt_get(MB_BORDSTYLE)) : 0);
    screen.u8(border ? SCR_BORDER : 0);
    screen.u16(static_cast<unsigned>(opt_get(MB_DISPATT)));
    screen.u8(0);
    screen.u8(0);
    screen.u8(0);
    out.record(SCR_REC_SCREEN, 0, screen.b);

    std::vector<std::vector<uint8_t>> lists;
    unsigned with_lists = 0;
    unsigned list_bytes = 0;
    for (const MenuShownItem& s : items) {
        lists.push_back(field_attributes(s, indicator));
        if (!lists.back().empty()) {
            ++with_lists;
            list_bytes += static_cast<unsigned>(lists.back().size());
        }
    }
    if (!items.empty()) {
        Bytes counts;
        counts.u16(static_cast<unsigned>(items.size()));
        counts.u16(static_cast<unsigned>(items.size()));
        counts.u16(0);
        counts.u16(with_lists);
        counts.u16(list_bytes);
        out.record(SCR_REC_COUNTS, 5, counts.b);

        Bytes fields;
        for (size_t n = 0; n < items.size(); ++n) {
            const MenuShownItem& s = items[n];
            const bool separator = s.item != nullptr && s.item->type == MI_SEPARATOR;
            fields.u16(static_cast<unsigned>(15 + lists[n].size()));
            fields.u8(1);
            fields.u16(0);
            fields.u8(static_cast<unsigned>(s.line));
            fields.u8(static_cast<unsigned>(s.column));
            fields.u16(s.active || separator ? field_attr : dsp_disabled_attr(field_attr));
            fields.u8(static_cast<unsigned>(s.width));
            fields.u8(0);
            fields.u8(separator ? 0 : 1);
            fields.u8(7);
            fields.u16(static_cast<unsigned>(n + 1));
            fields.b.insert(fields.b.end(), lists[n].begin(), lists[n].end());
        }
        out.record(SCR_REC_FIELDS, static_cast<unsigned>(items.size()), fields.b);

        Bytes texts;
        for (size_t n = 0; n < items.size(); ++n) {
            texts.u16(static_cast<unsigned>(items[n].width + 7));
            texts.u16(static_cast<unsigned>(n + 1));
            texts.u8(0);
            texts.u8(1);
            texts.text0(items[n].text);
        }
        out.record(SCR_REC_VALUES, static_cast<unsigned>(items.size()), texts.b);

        Bytes controls;
        unsigned control_count = 0;
        for (size_t n = 0; n < items.size(); ++n) {
            const MenuItemDef* i = items[n].item;
            if (i == nullptr || !items[n].active || i->type == MI_SEPARATOR || i->control == nullptr) continue;
            const std::string c(i->control, std::min<size_t>(std::strlen(i->control), 250));
            controls.u16(static_cast<unsigned>(c.size() + 7));
            controls.u16(static_cast<unsigned>(n + 1));
            controls.u8(0);
            controls.u8(1);
            controls.text0(c);
            ++control_count;
        }
        if (control_count != 0) out.record(SCR_REC_OCC_PROPS_OLD, control_count, controls.b);
    }

    if (menu != nullptr) {
        Bytes attrs;
        unsigned count = 0;
        const std::pair<int, const char*> list[] = {{ATTR_CODE_TITLE, menu->title},
                                                    {kAttrHelp, menu->help_tag},
                                                    {kAttrExtHelp, menu->ext_help_tag},
                                                    {kAttrEntry, menu->entry_fnc},
                                                    {kAttrExit, menu->exit_fnc}};
        for (const auto& [code, text] : list) {
            if (text == nullptr) continue;
            text_item(attrs, code, text);
            ++count;
        }
        if (count != 0) {
            attrs.u8(0);
            out.record(SCR_REC_SCREEN_ATTRS, count, attrs.b);
        }
    }
    out.record(SCR_REC_END, 0, {});
    out.u8(0);
    return out.b;
}

namespace {

// ---- Cache -----------------------------------------------------------------------------

void cache_clear(int level) {
    if (level < 0 || level >= kMaxLevels) return;
    d.cache[level].clear();
    d.shown[level] = nullptr;
}

CachedImage* cached(int level, const std::string& name, const MenuDef* menu, int style) {
    if (level < 0 || level >= kMaxLevels) return nullptr;
    auto& list = d.cache[level];
    if (menu != nullptr && (menu->state & MENU_STATE_CHANGED) != 0) {
        std::erase_if(list, [&](const auto& e) {
            if (e->name != name) return false;
            if (d.shown[level] == e.get()) d.shown[level] = nullptr;
            return true;
        });
        const_cast<MenuDef*>(menu)->state &= ~MENU_STATE_CHANGED;
    }
    for (auto& e : list) {
        if (e->name == name && e->menu == menu && e->style == style) return e.get();
    }
    auto entry = std::make_unique<CachedImage>();
    entry->name = name;
    entry->menu = menu;
    entry->style = style;
    entry->image = mnd_image_build(menu, style);
    int lines = 0;
    int columns = 0;
    entry->items = mnd_layout(menu, style, &lines, &columns);
    list.push_back(std::move(entry));
    return list.back().get();
}

// ---- Input state --------------------------------------------------------------------

void menu_tables_make() {
    if (KeyRouteTable* current = key_route_table_current()) d.route = *current;
    for (int key = LOGICAL_KEY_FIRST; key <= LOGICAL_KEY_LAST; ++key) d.route.route[key] = 0;
    const std::pair<int, int> routes[] = {
        {CLWIN, 2}, {CLAPP, 2}, {EXIT, 1},    {XMIT, 3},    {HELP, 1},  {FHLP, 1}, {BKSP, 0x15}, {TAB, 0x0D},
        {NL, 0x11}, {BACK, 0x0D}, {HOME, 1},  {LP, 1},      {SPGU, 0x11}, {SPGD, 0x11}, {LSHF, 1}, {RSHF, 1},
        {LARR, 1},  {RARR, 1},  {DARR, 0x11}, {UARR, 0x11}, {REFR, 1},  {EMOH, 1}, {ZOOM, 2},    {SFTS, 2},
        {MTGL, 2},  {VWPT, 2},  {MOUS, 0x11}, {MNBR, 2},    {CYCL, 2},  {DBUG, 1}, {MDBL, 2}};
    for (const auto& [key, route] : routes) d.route.route[key] = static_cast<uint8_t>(route);
    // Characters come back to the driver, which matches them to mnemonics.
    for (int key = 1; key < 256; ++key) d.route.route[key] = 2;
    if (LogicalKeyMap* current = key_logical_map_current()) d.map = *current;
    d.map.key[EXIT - LOGICAL_KEY_FIRST] = MNBR;
}

void input_save() {
    if (d.saved_valid) return;
    for (int n = 0; n < 5; ++n) {
        d.saved.options[n] = opt_get(kSavedOptions[n]);
        opt_set_direct(kSavedOptions[n], kMenuOptionValues[n]);
    }
    menu_tables_make();
    d.saved.route = key_route_table_current();
    d.saved.map = key_logical_map_current();
    key_route_table_install(&d.route);
    key_logical_map_install(&d.map);
    d.saved.no_entry_exit = scr_open_internal_set(1);
    d.saved.key_filter = sm_keyfilter(0);
    // The status line shows the status text of the item under the cursor.
    d.saved.status_updates = msgl_enable(1);
    for (int n = 0; n < 4; ++n) {
        int count = -1;
        const InstalledFunction* installed = sm_install(kRestingFunctions[n], nullptr, &count);
        d.saved.function_used[n] = count > 0 && installed != nullptr;
        d.saved.functions[n] = d.saved.function_used[n] ? *installed : InstalledFunction{};
        if (d.saved.function_used[n]) {
            int none = 0;
            sm_install(kRestingFunctions[n], nullptr, &none);
        }
    }
    // No submenu is open yet, and the input loop does not open the submenu of
    // an item merely because the cursor lands on it: pull-downs open on a key.
    WindowStack& stack = scr_window_stack();
    d.saved.submenu_count = stack.submenu_count;
    d.saved.submenu_state = scr_submenu_state();
    stack.submenu_count = 0;
    scr_submenu_state() = 1;
    // The screen beneath the menus is left as if nothing were entered on it,
    // so the menus' windows open and close without touching its field, group,
    // grid or card. The flags word is cleared with it, keeping only the bits
    // the window stack and the display rely on while the screen stays open
    // (which screen is the base form, how it was opened, its persistent
    // settings and its pending repaint).
    d.saved.screen = scr_current();
    if (ScreenRecord* s = d.saved.screen) {
        d.saved.screen_flags = s->flags;
        s->flags &= kScreenFlagsKept;
        InpEntered e = inp_entered(s);
        d.saved.entered_field = e.field;
        d.saved.entered_occurrence = e.occurrence;
        d.saved.entered_group = e.group;
        d.saved.entered_grid = e.grid;
        d.saved.entered_grid_row = e.grid_row;
        d.saved.entered_card = e.card;
        e.field = 0;
        e.occurrence = 0;
        e.group = 0;
        e.grid = nullptr;
        e.grid_row = 0;
        e.card = nullptr;
    }
    d.saved_valid = true;
}

// True when the screen is still open in the window stack.
bool screen_open(const ScreenRecord* screen) {
    for (const ScreenRecord* s = scr_window_stack().current; s != nullptr; s = s->below) {
        if (s == screen) return true;
    }
    return false;
}

void input_restore() {
    if (!d.saved_valid) return;
    for (int n = 0; n < 5; ++n) opt_set_direct(kSavedOptions[n], d.saved.options[n]);
    key_route_table_install(d.saved.route);
    key_logical_map_install(d.saved.map);
    scr_open_internal_set(d.saved.no_entry_exit);
    sm_keyfilter(d.saved.key_filter);
    msgl_enable(d.saved.status_updates);
    for (int n = 0; n < 4; ++n) {
        if (!d.saved.function_used[n]) continue;
        int one = 1;
        sm_install(kRestingFunctions[n], &d.saved.functions[n], &one);
    }
    scr_window_stack().submenu_count = d.saved.submenu_count;
    scr_submenu_state() = d.saved.submenu_state;
    // A screen closed meanwhile has nothing to put back. Repaints asked for
    // while the menus covered the screen stay asked for.
    if (ScreenRecord* s = d.saved.screen; s != nullptr && screen_open(s)) {
        s->flags = d.saved.screen_flags | (s->flags & kScreenRepaintFlags);
        InpEntered e = inp_entered(s);
        e.field = d.saved.entered_field;
        e.occurrence = d.saved.entered_occurrence;
        e.group = d.saved.entered_group;
        e.grid = d.saved.entered_grid;
        e.grid_row = d.saved.entered_grid_row;
        e.card = d.saved.entered_card;
    }
    d.saved.screen = nullptr;
    d.saved_valid = false;
}

// ---- Bar ----------------------------------------------------------------------------

const MenuDef* bar_menu() {
    const int scope = mnu_shown_scope();
    InstalledMenu* top = scope >= 0 ? mnu_scope_top(scope) : nullptr;
    return top != nullptr ? top->menu : nullptr;
}

void bar_leave();

// The menu windows open without entry processing: the cursor is put on the
// first item that can be chosen, so the arrows and transmit start there.
void cursor_to_first(const CachedImage& image) {
    for (size_t n = 0; n < image.items.size(); ++n) {
        if (image.items[n].active) {
            sm_gofield(static_cast<int>(n + 1));
            return;
        }
    }
}

// Takes the bar's window, the top of the window stack, out of the stack and
// keeps it at rest below the base form; the screen below it becomes current.
void bar_rest(ScreenRecord* bar) {
    WindowStack& ws = scr_window_stack();
    ScreenRecord* below = bar->below;
    if (below != nullptr) below->above = nullptr;
    if (ws.top == bar) ws.top = below;
    if (ws.base == bar) ws.base = nullptr;
    if (ws.current == bar) ws.current = below != nullptr ? below : ws.top;
    bar->below = nullptr;
    bar->above = ws.base;
    bar->flags &= ~SCR_MENU_MODE;
    ws.menu_bar_window = bar;
    d.resting = bar;
    // The windows that covered the bar's lines while it was on top show
    // again, and the bar under them.
    dsp_mark_all_dirty();
}

// Puts the resting bar window back on top of the window stack (current), so
// that it can be closed like any window; false when there is none.
bool bar_unrest() {
    ScreenRecord* bar = d.resting;
    if (bar == nullptr) return false;
    WindowStack& ws = scr_window_stack();
    d.resting = nullptr;
    if (ws.menu_bar_window == bar) ws.menu_bar_window = nullptr;
    bar->above = nullptr;
    bar->below = ws.top;
    if (ws.top != nullptr) ws.top->above = bar;
    else ws.base = bar;
    ws.top = bar;
    ws.current = bar;
    return true;
}

// Closes the resting bar window, without entry or exit processing anywhere.
void bar_close_resting() {
    if (d.resting == nullptr) return;
    ScreenRecord* current = scr_current();
    // Closing a window moves the emphasis to the window below; the bar at rest
    // never had it to give.
    const uint32_t emphasis = current != nullptr ? current->flags & SCR_EMPHASIS : 0;
    const int internal = scr_open_internal_set(1);
    d.closing_resting = true;
    if (bar_unrest()) scr_close_top_window(0);
    d.closing_resting = false;
    scr_open_internal_set(internal);
    if (current != nullptr && screen_open(current)) {
        scr_window_stack().current = current;
        current->flags = (current->flags & ~SCR_EMPHASIS) | emphasis;
    }
    dsp_mark_all_dirty();
}

// Opens the bar's window from an image at the top line, as the menus open
// their windows: without entry or exit processing, the bar taking the lines
// reserved for it. Fills its items. 0, or -1 when it cannot be opened.
int bar_window_open(CachedImage* image) {
    d.placing_bar = true;
    const int opened = image != nullptr ? sm_d_window(image->image.data(), 0, 0) : -1;
    d.placing_bar = false;
    if (opened != 0) return -1;
    ScreenRecord* bar = scr_current();
    bar->flags |= SCR_MENU_MODE;
    for (size_t n = 0; n < image->items.size(); ++n) sm_putfield(static_cast<int>(n + 1), image->items[n].text.c_str());
    return 0;
}

// Operation 3 with 0: the bar shown changed. Its window is built again from
// the shown scope's installed menu and kept at rest at the top line; with no
// menu to show the bar window goes. While the bar is entered the change is
// shown when the bar is left.
void bar_show() {
    if (d.closing_resting) return;
    cache_clear(0);
    if (InstalledMenu* top = mnu_shown_scope() >= 0 ? mnu_scope_top(mnu_shown_scope()) : nullptr)
        top->flags &= ~INSTALLED_CHANGED;
    if (d.bar_window != nullptr || d.level > 0) {
        d.bar_stale = true;
        return;
    }
    d.bar_stale = false;
    bar_close_resting();
    const MenuDef* menu = bar_menu();
    if (menu == nullptr) return;
    const int level = d.level;
    input_save();
    d.level = 0;
    ScreenRecord* current = scr_current();
    CachedImage* image = cached(0, "menu bar", menu, MND_STYLE_BAR);
    if (bar_window_open(image) == 0) {
        ScreenRecord* bar = scr_current();
        bar_rest(bar);
        if (current != nullptr && screen_open(current)) scr_window_stack().current = current;
    }
    input_restore();
    // The window holds its own copy of the image; the items made for it go.
    cache_clear(0);
    made_clear();
    d.level = level;
}

int bar_enter() {
    if (d.bar_window != nullptr) return 0;
    // The resting window is built afresh for the installation shown now.
    bar_close_resting();
    input_save();
    d.level = 0;
    const int scope = mnu_shown_scope();
    const InstalledMenu* top = scope >= 0 ? mnu_scope_top(scope) : nullptr;
    d.bound = top != nullptr && top->instance != nullptr;
    d.sequence = d.bound ? top->instance->sequence : 0;
    CachedImage* image = cached(0, "menu bar", bar_menu(), MND_STYLE_BAR);
    if (bar_window_open(image) != 0) {
        input_restore();
        d.level = -1;
        return -1;
    }
    d.bar = image;
    d.bar_window = scr_current();
    scr_window_stack().menu_bar_window = d.bar_window;
    cursor_to_first(*image);
    return 0;
}

void window_close_to(ScreenRecord* keep) {
    WindowStack& stack = scr_window_stack();
    while (stack.current != nullptr && stack.current != keep) {
        if (scr_close_top_window(0) != 0) break;
    }
}

void bar_leave() {
    if (d.bar_window == nullptr) return;
    sm_submenu_close();
    window_close_to(d.bar_window);
    // The bar stays on its line at rest, its cursor on the first item.
    ScreenRecord* bar = d.bar_window;
    if (scr_current() == bar) {
        if (bar->element_count > 0) sm_gofield(1);
        bar_rest(bar);
    } else if (scr_window_stack().menu_bar_window == bar) {
        scr_window_stack().menu_bar_window = nullptr;
    }
    d.bar_window = nullptr;
    d.bar = nullptr;
    // The images may show items the driver made (window lists, the more
    // menu); they go together.
    for (int level = 0; level < kMaxLevels; ++level) cache_clear(level);
    made_clear();
    input_restore();
    d.level = -1;
    mnu_bar_lines_reserve();
    // The menu windows closed without exit and entry processing, which
    // would have put the field's status text back: the status line is
    // composed again for the screen below.
    msgl_refresh();
    if (d.bar_stale) bar_show();
}

// The level of the menu shown in the current window: 0 on the bar, else the
// number of submenu windows open.
int level_of_current() {
    ScreenRecord* s = scr_current();
    if (s == nullptr || s == d.bar_window) return 0;
    return std::clamp(scr_window_stack().submenu_count, 1, kMaxLevels - 1);
}

CachedImage* menudrv_entry_for(ScreenRecord* screen) {
    if (screen == nullptr) return nullptr;
    if (screen == d.bar_window) return d.bar;
    return d.shown[level_of_current()];
}

// Opens the pull-down of the current bar item as the input loop opens every
// submenu: by the name in the item's submenu attribute, the screen manager
// asking the driver for the image (operation 2). 0, or -1.
int pulldown_open() {
    if (inp_submenu_open() == 0) return -1;
    d.level = level_of_current();
    if (CachedImage* entry = menudrv_entry_for(scr_current())) cursor_to_first(*entry);
    return 0;
}

// A pull-down opens without entry processing, so one the input loop opened on
// an arrow has no current item yet and the loop hands back the keys it would
// have moved with. The cursor goes to the first item, and a key the menus
// process locally is read again there. True when the key was pushed back.
bool pulldown_settle(int key) {
    ScreenRecord* s = scr_current();
    if (s == nullptr || s == d.bar_window || s->current_element != nullptr) return false;
    CachedImage* entry = menudrv_entry_for(s);
    if (entry == nullptr) return false;
    cursor_to_first(*entry);
    if ((key_route_get(key) & (KEY_PROCESS | KEY_RETURN)) != KEY_PROCESS) return false;
    inp_push_key(key);
    return true;
}

int menudrv_current_index() {
    ScreenRecord* s = scr_current();
    return s != nullptr && s->current_element != nullptr ? s->current_element->field_number - 1 : -1;
}

// Chooses an item of the menu shown in the current window: a submenu opens
// (from the bar), an action hands its control string over. Returns the key
// that ends the bar, or 0 to go on reading.
int choose(int index, int* done) {
    *done = 0;
    CachedImage* entry = menudrv_entry_for(scr_current());
    if (entry == nullptr || index < 0 || index >= static_cast<int>(entry->items.size())) return 0;
    const MenuShownItem& s = entry->items[static_cast<size_t>(index)];
    if (!s.active) return 0;
    sm_gofield(index + 1);
    const MenuItemDef* item = s.item != nullptr ? s.item : &system_item();
    if (item->type == MI_SUBMENU) {
        if (scr_current() == d.bar_window) pulldown_open();
        return 0;
    }
    if (item->control != nullptr) {
        d.last_choice = item->control;
        ctl_string_run(item->control);
        *done = 1;
        return XCTL;
    }
    return 0;
}

// The item whose mnemonic is the key in the current menu, or -1.
int mnemonic_index(int key) {
    CachedImage* entry = menudrv_entry_for(scr_current());
    if (entry == nullptr) return -1;
    int modifiers = 0;
    const int wanted = key_split(key_decompose(key), &modifiers);
    for (size_t n = 0; n < entry->items.size(); ++n) {
        const MenuItemDef* i = entry->items[n].item;
        if (i == nullptr || i->label == nullptr || !entry->items[n].active) continue;
        if (mni_item_mnemonic_key(i->label, i->mnemonic) == wanted && wanted != 0) return static_cast<int>(n);
    }
    return -1;
}

// The system menu's window items apply to the current screen: moving and
// scrolling need one, resizing one that may change size, the next-window item
// a window beneath it. Menus not loaded leave nothing to change.
void viewport_items_enable() {
    const ScreenRecord* s = scr_current();
    const std::pair<const char*, bool> items[] = {
        {"sm_vp_move", s != nullptr},
        {"sm_vp_offset", s != nullptr},
        {"sm_vp_resize", s != nullptr && (s->flags & SCR_PERSIST_10000) == 0},
        {"sm_vp_next", s != nullptr && s->below != nullptr},
    };
    for (const auto& [name, on] : items) {
        sm_n_mnitem_change(MNL_APPLIC, "smsysmen", MND_SYSTEM_MENU, name, MNI_ACTIVE, on ? 1 : 0, nullptr);
    }
}

// True while a pop-up menu request waits to be served.
bool popup_pending() { return (inp_state_flags() & INP_POPUP_PENDING) != 0; }

int bar_run() {
    viewport_items_enable();
    if (bar_enter() != 0) return 0;
    int result = 0;
    for (;;) {
        const int key = sm_input(IN_AUTO);
        // The input loop opens and closes pull-downs on the arrows itself.
        if (d.bar_window != nullptr) d.level = level_of_current();
        if (pulldown_settle(key)) continue;
        int done = 0;
        if (key == XCTL) {
            result = choose(menudrv_current_index(), &done);
            if (done) break;
            continue;
        }
        if (key > 0 && key < 256) {
            const int index = mnemonic_index(key);
            if (index >= 0) {
                result = choose(index, &done);
                if (done) break;
                continue;
            }
            // While a pop-up request waits to be served the bar stays.
            if (popup_pending()) continue;
            result = 0;
            break;
        }
        // Transmit chooses the current item: on the bar its pull-down opens.
        if (key == XMIT || ((key == DARR || key == NL) && scr_current() == d.bar_window)) {
            result = choose(menudrv_current_index(), &done);
            if (done) break;
            continue;
        }
        if (key == MNBR) {
            // EXIT within a pull-down goes back to the bar; on the bar it ends it.
            if (scr_current() != d.bar_window && scr_current() != nullptr) {
                window_close_to(d.bar_window);
                scr_submenu_state() = 1;
                d.level = 0;
                for (int level = 1; level < kMaxLevels; ++level) cache_clear(level);
                continue;
            }
            if (popup_pending()) continue;
            result = 0;
            break;
        }
        // A double click on the system item's cells (the bar's first two
        // columns) closes the application.
        if (key == MDBL && opt_get(MB_SYSTEM) == 0) {
            const MouseLastEvent& event = mouse_last_event();
            if (event.valid && event.line == 0 && (event.column == 0 || event.column == 1)) {
                result = CLAPP;
                break;
            }
        }
        if (key == MDBL && popup_pending()) continue;
        result = key;
        break;
    }
    bar_leave();
    return result;
}

}  // namespace

// ---- The hook -------------------------------------------------------------------------

MenuDriverHook mnd_hook_get() { return d.hook; }

MenuDriverHook mnd_hook_set(MenuDriverHook hook) {
    MenuDriverHook previous = d.hook;
    d.hook = hook;
    return previous;
}

int mnd_level() { return d.level; }

const ScreenRecord* mnd_popup_window() { return d.popup_window; }

const std::string& mnd_last_choice() { return d.last_choice; }

namespace {

// Operation 2: the image of a submenu opened by name from the current item.
const void* image_for_name(const char* name) {
    const MenuDef* menu = nullptr;
    CachedImage* entry = menudrv_entry_for(scr_current());
    const int index = menudrv_current_index();
    if (entry != nullptr && index >= 0 && index < static_cast<int>(entry->items.size())) {
        const MenuItemDef* item = entry->items[static_cast<size_t>(index)].item;
        if (item == nullptr) item = &system_item();
        menu = submenu_of(item);
    }
    if (menu == nullptr || menu->items == nullptr) menu = &null_menu();
    // The window about to open lies one level above the submenus open now.
    const int level = std::clamp(scr_window_stack().submenu_count + 1, 1, kMaxLevels - 1);
    CachedImage* image = cached(level, menu != nullptr && menu->name != nullptr ? menu->name : (name ? name : ""),
                                menu, MND_STYLE_BOX);
    d.shown[level] = image;
    return image != nullptr ? image->image.data() : nullptr;
}

// Operation 5: Alt and a bar mnemonic open the bar with the key pushed back.
int mnemonic_check(int key) {
    if (d.level >= 0) return key;
    int modifiers = 0;
    const int base = key_split(key_decompose(key), &modifiers);
    if (base <= 0 || base >= 256) return key;
    if (mni_mnemonic_map_get(base) != MNI_MAP_ACTIVE) return key;
    inp_push_key(base);
    return MNBR;
}

}  // namespace

// Runs the pop-up menu that applies now as a vertical menu at the recorded
// pop-up cell. Returns the key that ended it: XCTL when an item handed its
// control string over, 0 when it was left (Esc, the menu-bar key, or nothing
// applies), else the key read.
namespace {

// Opens the menu the pop-up request chose (operation 61 of the menu manager)
// as a vertical menu at the recorded pop-up cell: the input state is saved and
// the level set to 1. False when no menu applies or the window cannot be
// opened (the state is put back and the level is -1).
bool popup_open() {
    InstalledMenu* installed = mnu_current_menu_get();
    if (installed == nullptr || installed->menu == nullptr || d.bar_window != nullptr) return false;
    input_save();
    d.level = 1;
    d.bound = installed->instance != nullptr;
    d.sequence = d.bound ? installed->instance->sequence : 0;
    CachedImage* image = cached(1, "pop-up menu", installed->menu, MND_STYLE_BOX);
    const MenuPopupCell cell = mnu_popup_cell();
    if (image == nullptr || sm_d_window(image->image.data(), cell.line, cell.column) != 0) {
        input_restore();
        cache_clear(1);
        made_clear();
        d.level = -1;
        return false;
    }
    d.shown[1] = image;
    d.popup_window = scr_current();
    scr_current()->flags |= SCR_MENU_MODE;
    for (size_t n = 0; n < image->items.size(); ++n) sm_putfield(static_cast<int>(n + 1), image->items[n].text.c_str());
    cursor_to_first(*image);
    return true;
}

// Runs the pop-up menu that applies now. Returns the key that ended it: XCTL
// when an item handed its control string over, 0 when it was left (Esc, the
// menu-bar key, or nothing applies), else the key read.
int popup_run() {
    ScreenRecord* under = scr_current();
    if (!popup_open()) return 0;
    int result = 0;
    for (;;) {
        const int key = sm_input(IN_AUTO);
        int done = 0;
        const int index = key == XCTL ? menudrv_current_index() : key > 0 && key < 256 ? mnemonic_index(key) : -1;
        if (index >= 0) {
            result = choose(index, &done);
            if (done) break;
            continue;
        }
        if (key == XCTL) continue;
        result = key == EXIT || key == MNBR || key == KEY_CLOSE_REQUEST ? 0 : key;
        break;
    }
    window_close_to(under);
    d.popup_window = nullptr;
    for (int level = 0; level < kMaxLevels; ++level) cache_clear(level);
    made_clear();
    input_restore();
    d.level = -1;
    if (d.bar_stale) bar_show();
    return result;
}

}  // namespace

void* mnd_driver(int operation, int argument, void* data) {
    switch (operation) {
    case 1:
        d.result = bar_run();
        return &d.result;
    case 2: return const_cast<void*>(image_for_name(static_cast<const char*>(data)));
    case 3:
        if (argument == 0) {
            bar_show();
        } else if (argument == 1) {
            popup_open();
        }
        return nullptr;
    case 4:
        if (argument == 0 && (d.bar_window != nullptr || d.resting != nullptr)) {
            bar_leave();
            d.bar_stale = false;
            bar_close_resting();
        }
        if (argument < 0) d.popup_window = nullptr;
        if (argument < 0 && d.saved_valid) {
            // Leaving a menu opened by operation 3 with 1.
            input_restore();
            made_clear();
        }
        d.level = argument;
        cache_clear(argument);
        return nullptr;
    case 5:
        d.result = mnemonic_check(argument);
        return &d.result;
    case 6: return data;
    case 7:
        d.result = separator_char(argument);
        return &d.result;
    case 8:
        d.result = popup_run();
        return &d.result;
    case 9: bar_leave(); return nullptr;
    case 10: bar_enter(); return nullptr;
    default: return nullptr;
    }
}

void mnu_bar_lines_reserve() {
    // The display model asks menu_bar_shown; nothing else to set here.
}

namespace {
bool menudrv_char_menu_active() { return d.level >= 0; }
const void* char_menu_image(const char* name) { return image_for_name(name); }
bool menu_bar_shown() { return d.hook != nullptr && !d.placing_bar && bar_menu() != nullptr; }
const ScreenRecord* menu_bar_window() { return d.bar_window != nullptr ? d.bar_window : d.resting; }
}  // namespace

extern "C" int sm_mncrinit6(void) {
    if (xi_control_hook() == nullptr) {
        d.hook = mnd_driver;
        // Pull-downs open by name; the object search reaches the driver's
        // images through the memory-resident forms.
        memform_search_install();
        ScrWindowHooks& h = scr_window_hooks();
        h.char_menu_active = menudrv_char_menu_active;
        h.char_menu_image = char_menu_image;
        DisplayHooks& display = scr_display_hooks();
        display.char_menu_shown = menudrv_char_menu_active;
        display.menu_bar_shown = menu_bar_shown;
        display.menu_bar_window = menu_bar_window;
    }
    mnu_hook_set(mnu_manager);
    return 0;
}
