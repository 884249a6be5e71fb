// TM property values on screen objects, and the lookups of table views, their
// members and links that every part of the transaction manager uses.
//
// A TM property value is an item of the object's attribute list:
//
//   byte   field
//   0      length of the item: text length + 4
//   1      60 ('<')
//   2      property code (property id - 1024)
//   3..    the text, then a zero byte
//
// The items of one code, in list order, are the property's items 0, 1, 2 ...
// All TM items of a list stay together: a new item goes after the last item of
// its code, else after the last TM item, else at the end. Every change builds
// a new list and replaces the old one. A text holds at most 251 characters; a
// longer one is refused rather than cut, so nothing is stored that differs
// from what was asked.
//
// Widgets hold their values on their own lists; table views and links are
// screen objects with their own lists. Links are widgets of type 21.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "props/attrlist.h"
#include "props/objhdr.h"
#include "screens/fieldindex.h"
#include "screens/screenrec.h"
#include "sm_option.h"
#include "tm/tm.h"

namespace {

constexpr uint8_t TM_ITEM_MARKER = ED_ADDIN_LIST;  // '<'

// One item of a list: where it starts and how long it is.
struct ItemSpan {
    size_t offset;
    size_t length;
};

std::vector<ItemSpan> list_items(const uint8_t* items) {
    std::vector<ItemSpan> spans;
    if (items == nullptr) return spans;
    size_t at = 0;
    while (items[at] != 0) {
        spans.push_back({at, items[at]});
        at += items[at];
    }
    return spans;
}

bool is_tm_item(const uint8_t* item) { return item[0] >= 3 && item[1] == TM_ITEM_MARKER; }
bool is_tm_item_of(const uint8_t* item, int code) { return is_tm_item(item) && item[2] == code; }

const char* item_text(const uint8_t* item) {
    // A well-formed item ends with its zero byte; one that does not (a damaged
    // list read from a file) reads as absent rather than past its end.
    if (item[0] < 4 || item[item[0] - 1] != 0) return nullptr;
    return reinterpret_cast<const char*>(item + 3);
}

FieldRecord* widget_of(int field_number) {
    ScreenRecord* screen = scr_current();
    return screen == nullptr ? nullptr : scr_field_of(screen, field_number);
}

const char* widget_name(FieldRecord* widget) {
    if (widget == nullptr) return nullptr;
    return reinterpret_cast<const char*>(edit_get(widget->header.ext, ED_NAMED, nullptr));
}

}  // namespace

const char* tm_prop_list_get(ExtRecord* head, int code, int item) {
    const uint8_t* items = edit_list_of(head);
    if (items == nullptr || item < 0) return nullptr;
    int seen = 0;
    for (const ItemSpan& span : list_items(items)) {
        const uint8_t* at = items + span.offset;
        if (!is_tm_item_of(at, code)) continue;
        if (seen++ == item) return item_text(at);
    }
    return nullptr;
}

int tm_prop_list_count(ExtRecord* head, int code) {
    const uint8_t* items = edit_list_of(head);
    int count = 0;
    for (const ItemSpan& span : list_items(items))
        if (is_tm_item_of(items + span.offset, code)) ++count;
    return count;
}

int tm_prop_list_set(ExtRecord** chain, int code, int item, const char* text, int mode) {
    if (chain == nullptr || code < 0 || code > 255 || item < 0) return -1;
    const std::string value = text != nullptr ? text : "";
    if (value.size() > static_cast<size_t>(TM_PROP_TEXT_MAX)) return -1;
    const uint8_t* items = edit_list_of(*chain);
    const std::vector<ItemSpan> spans = list_items(items);

    // Where the items of the code are, and where a new one would go.
    std::vector<size_t> of_code;
    size_t last_tm = spans.size();
    for (size_t i = 0; i < spans.size(); ++i) {
        const uint8_t* at = items + spans[i].offset;
        if (is_tm_item(at)) last_tm = i;
        if (is_tm_item_of(at, code)) of_code.push_back(i);
    }
    const int present = static_cast<int>(of_code.size());

    // The new item, built at its full size in one go.
    std::vector<uint8_t> entry;
    if (!value.empty()) {
        entry = {static_cast<uint8_t>(value.size() + 4), TM_ITEM_MARKER, static_cast<uint8_t>(code)};
        entry.insert(entry.end(), value.begin(), value.end());
        entry.push_back(0);
    }

    size_t replace = spans.size();  // the item replaced, or none
    size_t insert_after = spans.size();  // the item a new one follows; size: at the end
    int result = 0;
    switch (mode) {
        case 1:
            if (value.empty()) return -1;
            result = present;
            break;
        case 2:
        case 3:
            if (item < present) {
                replace = of_code[static_cast<size_t>(item)];
                const char* old = item_text(items + spans[replace].offset);
                if (old != nullptr && value == old) return 0;
            } else if (mode == 3 || item > 0) {
                return -1;
            } else if (value.empty()) {
                return 0;  // deleting an absent item changes nothing
            }
            break;
        default:
            return -1;
    }
    if (replace == spans.size()) {
        if (!of_code.empty()) insert_after = of_code.back();
        else if (last_tm != spans.size()) insert_after = last_tm;
    }

    std::vector<uint8_t> rebuilt;
    bool placed = false;
    for (size_t i = 0; i < spans.size(); ++i) {
        const uint8_t* at = items + spans[i].offset;
        if (i == replace) {
            rebuilt.insert(rebuilt.end(), entry.begin(), entry.end());
            placed = true;
            continue;
        }
        rebuilt.insert(rebuilt.end(), at, at + spans[i].length);
        if (i == insert_after) {
            rebuilt.insert(rebuilt.end(), entry.begin(), entry.end());
            placed = true;
        }
    }
    if (!placed) rebuilt.insert(rebuilt.end(), entry.begin(), entry.end());
    rebuilt.push_back(0);
    if (edit_list_set(chain, rebuilt.data(), rebuilt.size()) != 0) {
        sm_tm_msg_emsg("tmsubs: tm_prop_list_set", 32769);
        return -1;
    }
    return result;
}

int tm_fldno(const char* name, ScreenRecord* screen) {
    if (name == nullptr || *name == '\0') return 0;
    if (screen == nullptr) screen = scr_current();
    if (screen == nullptr) return 0;
    if (name[0] == '#') {
        char* end = nullptr;
        long number = std::strtol(name + 1, &end, 10);
        if (end == name + 1 || *end != '\0' || number < 1 || number > screen->element_count) return 0;
        return static_cast<int>(number);
    }
    return scr_fldno_by_name(name, screen);
}

const char* tm_prop_get_widget(FieldRecord* widget, int code, int item) {
    if (widget == nullptr) return nullptr;
    if (code == DM_WIDGET_KIND) return widget->widget_type == WT_TM_LINK ? "link" : "field";
    return tm_prop_list_get(widget->header.ext, code, item);
}

const char* tm_prop_get_fldno(int field_number, int code, int item) {
    return tm_prop_get_widget(widget_of(field_number), code, item);
}

const char* tm_prop_get_name(const char* name, int code, int item) {
    // Names of widgets are resolved with entry-text references switched on.
    const int saved = sm_option(ENTEXT_OPTION, 1);
    const int number = tm_fldno(name, nullptr);
    sm_option(ENTEXT_OPTION, saved);
    return number > 0 ? tm_prop_get_fldno(number, code, item) : nullptr;
}

const char* tm_prop_get_tv(ScreenTableView* view, int code, int item) {
    if (view == nullptr || code == DM_TV_ABSENT) return nullptr;
    return tm_prop_list_get(view->header.ext, code, item);
}

const char* tm_prop_get_link(FieldRecord* link, int code, int item) {
    return link == nullptr ? nullptr : tm_prop_list_get(link->header.ext, code, item);
}

const char* tm_prop_get_screen(ScreenRecord* screen, int code, int item) {
    return screen == nullptr ? nullptr : tm_prop_list_get(screen->header.ext, code, item);
}

int tm_prop_count_tv(ScreenTableView* view, int code) {
    return view == nullptr || code == DM_TV_ABSENT ? 0 : tm_prop_list_count(view->header.ext, code);
}

int tm_prop_count_link(FieldRecord* link, int code) {
    return link == nullptr ? 0 : tm_prop_list_count(link->header.ext, code);
}

int tm_prop_set_fldno(int field_number, int code, int item, const char* text, int mode) {
    FieldRecord* widget = widget_of(field_number);
    if (widget == nullptr) return -1;
    return tm_prop_list_set(&widget->header.ext, code, item, text, mode);
}

int tm_prop_set_name(const char* name, int code, int item, const char* text, int mode) {
    const int saved = sm_option(ENTEXT_OPTION, 1);
    const int number = tm_fldno(name, nullptr);
    sm_option(ENTEXT_OPTION, saved);
    return number > 0 ? tm_prop_set_fldno(number, code, item, text, mode) : -1;
}

// ---- Table views, members and links ------------------------------------------------------

const char* tm_tv_object_name(ScreenTableView* view) {
    if (view == nullptr) return "";
    const char* name = reinterpret_cast<const char*>(edit_get(view->header.ext, ED_NAMED, nullptr));
    return name != nullptr ? name : "";
}

ScreenTableView* tm_tv_object_first(ScreenRecord* screen) {
    if (screen == nullptr) screen = scr_current();
    return screen == nullptr ? nullptr : tv_first(screen);
}

ScreenTableView* tm_tv_object(const char* name, ScreenRecord* screen) {
    if (name == nullptr || *name == '\0') return nullptr;
    for (ScreenTableView* view = tm_tv_object_first(screen); view != nullptr; view = view->next)
        if (std::strcmp(tm_tv_object_name(view), name) == 0) return view;
    return nullptr;
}

FieldRecord* tm_tv_first_member(ScreenTableView* view) { return view == nullptr ? nullptr : view->first_member; }

FieldRecord* tm_tv_next_member(FieldRecord* member) {
    if (member == nullptr) return nullptr;
    auto* record = reinterpret_cast<TableViewMember*>(ext_find(member->header.ext, EXT_TABLE_VIEW));
    return record == nullptr ? nullptr : record->next_member;
}

std::string tm_member_name(FieldRecord* member) {
    if (member == nullptr) return "";
    const char* name = widget_name(member);
    if (name != nullptr && *name != '\0') return name;
    return "#" + std::to_string(member->elements != nullptr ? member->elements[0].field_number : 0);
}

namespace {

// The widget after `after` in field-number order on the current screen (the
// first widget for null) that is a link.
FieldRecord* link_from(FieldRecord* after) {
    ScreenRecord* screen = scr_current();
    if (screen == nullptr) return nullptr;
    int number = 1;
    if (after != nullptr && after->elements != nullptr)
        number = after->elements[0].field_number + after->element_count;
    for (; number <= screen->element_count; ++number) {
        FieldRecord* widget = scr_field_of(screen, number);
        if (widget == nullptr || widget->elements[0].field_number != number) continue;
        if (widget->widget_type == WT_TM_LINK) return widget;
    }
    return nullptr;
}

}  // namespace

FieldRecord* tm_link_first() { return link_from(nullptr); }
FieldRecord* tm_link_next(FieldRecord* link) { return link == nullptr ? nullptr : link_from(link); }

FieldRecord* tm_link_find(const char* name) {
    ScreenRecord* screen = scr_current();
    if (screen == nullptr || name == nullptr || *name == '\0') return nullptr;
    FieldRecord* widget = scr_field_of(screen, tm_fldno(name, screen));
    return widget != nullptr && widget->widget_type == WT_TM_LINK ? widget : nullptr;
}

const char* tm_link_name(FieldRecord* link) {
    const char* name = widget_name(link);
    return name != nullptr ? name : "";
}

bool tm_is_yes(const char* value) { return value != nullptr && (std::strcmp(value, "y") == 0 || std::strcmp(value, "Y") == 0); }

FieldRecord* tm_tv_column_widget(ScreenTableView* view, const char* column) {
    if (column == nullptr) return nullptr;
    FieldRecord* last = nullptr;
    for (FieldRecord* member = tm_tv_first_member(view); member != nullptr; member = tm_tv_next_member(member)) {
        const char* name = tm_prop_get_widget(member, DM_COLUMN, 0);
        if (name == nullptr || std::strcmp(name, column) != 0) continue;
        if (tm_is_yes(tm_prop_get_widget(member, DM_INSELECT, 0))) return member;
        last = member;
    }
    return last;
}

// ---- The root of a screen -------------------------------------------------------------------

namespace {

struct LinkPair {
    std::string parent;
    std::string child;
};

// Orders the links into chains: each link goes in before the first placed
// link whose parent is its child or its parent, or right after the first whose
// child is its parent; a pass that places nothing moves the first waiting link
// to the head.
std::vector<LinkPair> order_links(std::vector<LinkPair> waiting) {
    std::vector<LinkPair> result;
    if (waiting.empty()) return result;
    result.push_back(waiting.front());
    waiting.erase(waiting.begin());
    while (!waiting.empty()) {
        bool placed_any = false;
        for (size_t w = 0; w < waiting.size();) {
            const LinkPair& link = waiting[w];
            bool placed = false;
            for (size_t r = 0; r < result.size(); ++r) {
                if (result[r].parent == link.child || result[r].parent == link.parent) {
                    result.insert(result.begin() + static_cast<long>(r), link);
                    placed = true;
                    break;
                }
                if (result[r].child == link.parent) {
                    result.insert(result.begin() + static_cast<long>(r) + 1, link);
                    placed = true;
                    break;
                }
            }
            if (placed) {
                waiting.erase(waiting.begin() + static_cast<long>(w));
                placed_any = true;
            } else {
                ++w;
            }
        }
        if (!placed_any) {
            result.insert(result.begin(), waiting.front());
            waiting.erase(waiting.begin());
        }
    }
    return result;
}

}  // namespace

int tm_screen_root(std::string* root) {
    ScreenRecord* screen = scr_current();
    if (screen == nullptr) return -1;
    if (const char* named = tm_prop_get_screen(screen, DM_ROOT, 0)) {
        if (std::strcmp(named, "-none-") == 0) return -1;
        *root = named;
        return 0;
    }
    std::vector<std::string> views;
    for (ScreenTableView* view = tm_tv_object_first(screen); view != nullptr; view = view->next)
        views.emplace_back(tm_tv_object_name(view));
    if (views.size() == 1) {
        *root = views.front();
        return 0;
    }
    std::vector<LinkPair> links;
    for (FieldRecord* link = tm_link_first(); link != nullptr; link = tm_link_next(link)) {
        const char* parent = tm_prop_get_link(link, DM_PTABLE, 0);
        const char* child = tm_prop_get_link(link, DM_CHTABLE, 0);
        if (parent == nullptr || child == nullptr) links.push_back({" ", ""});
        else links.push_back({parent, child});
    }
    std::vector<int> marks(views.size(), 1);
    auto mark_of = [&](const std::string& name) -> int* {
        for (size_t i = 0; i < views.size(); ++i)
            if (views[i] == name) return &marks[i];
        return nullptr;
    };
    std::string found;
    for (const LinkPair& link : order_links(std::move(links))) {
        int* parent = mark_of(link.parent);
        int* child = mark_of(link.child);
        if (parent == nullptr || child == nullptr) continue;
        if (*parent == 1) {
            if (!found.empty()) return -1;  // a second top: no root
            found = link.parent;
            *parent = 4;
        }
        if (*child == 1) *child = *parent + 3;
    }
    if (found.empty()) return -1;
    *root = found;
    return 0;
}
