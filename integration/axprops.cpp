// The ActiveX properties of widgets: the name table and its ids, the stored
// property texts and their colour conversions, and the get and set
// dispatchers that the property interface calls for ids from 10240.
//
// Ids are given in the order of registration and never change: the n-th
// name registered (from 0) gets 10240 + n. The table itself is kept sorted
// by name ignoring case for the lookups, and lives for the run.
#include "integration/axprops.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "com/oleauto.h"
#include "foundation/textutil.h"
#include "integration/comclient.h"
#include "props/attrlist.h"
#include "props/corevocab.h"
#include "props/objhdr.h"
#include "screens/bits.h"
#include "screens/screenrec.h"
#include "screens/scrread.h"
#include "sm_prop.h"

namespace {

constexpr int kCodeAddin = '>';
constexpr int kRecordMax = 256;  // name + value + 5 must stay below it
constexpr int kTableGrowth = 20;

struct AxName {
    std::string name;
    int id;
};

struct NameTable {
    std::vector<AxName> sorted;        // by name, ignoring case
    std::vector<std::string> by_id;    // index id - AX_PROP_FIRST
};

NameTable& names() {
    static NameTable table;
    return table;
}

int compare_nocase(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int x = std::toupper(static_cast<unsigned char>(a[i]));
        const int y = std::toupper(static_cast<unsigned char>(b[i]));
        if (x != y) return x - y;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

std::vector<AxName>::iterator lower_bound_nocase(std::string_view name) {
    auto& sorted = names().sorted;
    return std::lower_bound(sorted.begin(), sorted.end(), name,
                            [](const AxName& entry, std::string_view key) { return compare_nocase(entry.name, key) < 0; });
}

const AxName* name_find(std::string_view name) {
    auto at = lower_bound_nocase(name);
    if (at == names().sorted.end() || compare_nocase(at->name, name) != 0) return nullptr;
    return &*at;
}

std::string_view skip_blanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    return text;
}

// A number read with the runtime's reader from a text that need not end
// where the digits do.
long read_number(std::string_view text, int base) {
    const std::string copy(text);
    const char* cursor = copy.c_str();
    return txt_strtol(&cursor, base);
}

constexpr const char* kSystemColours[31] = {
    " ScrollBar",       " Desktop",           " ActiveCaption",      " InactiveCaption",
    " Menu",            " Window",            " WindowFrame",        " MenuText",
    " WindowText",      " ActiveCaptionText", " ActiveBorder",       " InactiveBorder",
    " AppWorkspace",    " Highlight",         " HighlightText",      " Control",
    " ControlDark",     " GrayText",          " ControlText",        " InactiveCaptionText",
    " ControlLightLight", " ControlDarkDark", " ControlLight",       " InfoText",
    " Info",            "",                   " HotTrack",           " GradientActiveCaption",
    " GradientInactiveCaption", " MenuHighlight", " MenuBar",
};

struct Prefix {
    const char* text;
    int kind;
};
constexpr Prefix kPrefixes[] = {
    {"(int)", AX_KIND_INT}, {"(bool)", AX_KIND_BOOL}, {"(color)", AX_KIND_COLOR}, {"(date)", AX_KIND_DATE}};

const char* prefix_of(int kind) {
    for (const Prefix& p : kPrefixes) {
        if (p.kind == kind) return p.text;
    }
    return "";
}

// The widget record of a request, or null when the widget is not of type 20.
FieldRecord* activex_widget(PropRequest* r) {
    auto* widget = static_cast<FieldRecord*>(r->object);
    return widget != nullptr && widget->widget_type == WT_ACTIVEX ? widget : nullptr;
}

const std::string* property_name(const PropRequest* r) {
    const auto& by_id = names().by_id;
    const int index = r->property - AX_PROP_FIRST;
    if (index < 0 || index >= static_cast<int>(by_id.size())) return nullptr;
    return &by_id[static_cast<size_t>(index)];
}

// The n-th stored property text of a widget (n from 1), or false past the last.
bool ax_stored_text(FieldRecord* widget, int n, std::string* out) {
    int length = 0;
    const uint8_t* data = edit_find_nth(widget->header.ext, kCodeAddin, AX_SUBCODE_PROPERTY, n, &length);
    if (data == nullptr) return false;
    const auto* text = reinterpret_cast<const char*>(data);
    out->assign(text, strnlen(text, static_cast<size_t>(std::max(length, 0))));
    return true;
}

// The stored property of that name: its position (from 1) and parsed text;
// position 0 when the widget does not store it.
int stored_find(FieldRecord* widget, std::string_view name, AxPropText* found) {
    std::string text;
    for (int n = 1; ax_stored_text(widget, n, &text); ++n) {
        AxPropText parsed = ax_prop_text_parse(text);
        if (compare_nocase(parsed.name, name) == 0) {
            *found = std::move(parsed);
            return n;
        }
    }
    return 0;
}

// A text for a string result, in a rotating temporary buffer.
const char* result_text(std::string_view text) {
    char* buffer = fld_tmp_buffer();
    const size_t n = std::min(text.size(), static_cast<size_t>(FLD_TMP_BUFFER_SIZE - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return buffer;
}

// Clears the COM status and finds the request's widget (of type 20) and
// property name: 0, or PR_E_OBJ_TYPE with status TYPE_E_WRONGTYPEKIND for
// another widget type, PR_E_PROP for an id without a name.
int request_begin(PropRequest* r, FieldRecord** widget, const std::string** name) {
    com_status_set(S_OK, nullptr);
    *widget = activex_widget(r);
    if (*widget == nullptr) {
        com_status_set(TYPE_E_WRONGTYPEKIND, nullptr);
        return PR_E_OBJ_TYPE;
    }
    *name = property_name(r);
    return *name != nullptr ? 0 : PR_E_PROP;
}

// A get that may fall back on the stored value when the live control fails.
constexpr uint32_t kStoredOnFailure = 0x100;

// The widget's node in the request's registry when the COM hook is there:
// the widget's control then answers (and a widget whose control could not be
// made fails). Without the hook null, and the stored values alone are used.
ObjIdNode* live_widget_node(PropRequest* r, FieldRecord* widget) {
    if (com_driver_hook_installed() == nullptr) return nullptr;
    const int registry = static_cast<int>(r->flags & PR_F_REGISTRY);
    return pr_id_find(registry, pr_id_assign(registry, OBJ_KIND_WIDGET, widget));
}

PropRow g_rows[2] = {};
PropHandlerTable g_descriptor = {OBJ_KIND_WIDGET, g_rows, 1, ax_prop_get, ax_prop_set};

}  // namespace

// ---- The name table ---------------------------------------------------------------------

void ax_prop_name_register(std::string_view name) {
    NameTable& table = names();
    if (static_cast<int>(table.by_id.size()) >= AX_PROP_NAMES_MAX || name_find(name) != nullptr) return;
    if (table.sorted.size() == table.sorted.capacity()) table.sorted.reserve(table.sorted.size() + kTableGrowth);
    const int id = AX_PROP_FIRST + static_cast<int>(table.by_id.size());
    table.sorted.insert(lower_bound_nocase(name), AxName{std::string(name), id});
    table.by_id.emplace_back(name);
}

int ax_prop_name_to_id(const char* name) {
    if (name == nullptr || names().sorted.empty() || txt_strnicmp(name, "ax_", 3) != 0) return -1;
    const AxName* entry = name_find(name + 3);
    return entry != nullptr ? entry->id : -1;
}

int ax_prop_name_count() { return static_cast<int>(names().by_id.size()); }

int ax_prop_id_check(int property) {
    return property >= AX_PROP_FIRST && property < AX_PROP_FIRST + ax_prop_name_count() ? 1 : -1;
}

const PropHandlerTable* ax_prop_descriptor(int property, int kind) {
    if (kind != OBJ_KIND_WIDGET || ax_prop_id_check(property) < 0) return nullptr;
    g_rows[0] = PropRow{property, 0, 0, nullptr, nullptr};
    g_rows[1] = PropRow{};
    return &g_descriptor;
}

void ax_widget_props_register(FieldRecord* widget) {
    if (widget == nullptr) return;
    std::string text;
    for (int n = 1; ax_stored_text(widget, n, &text); ++n) {
        const AxPropText parsed = ax_prop_text_parse(text);
        if (!parsed.name.empty()) ax_prop_name_register(parsed.name);
    }
}

void ax_props_install() {
    PropServiceHooks& hooks = pr_service_hooks();
    hooks.activex_entry = ax_prop_descriptor;
    hooks.activex_name_to_id = ax_prop_name_to_id;
    scr_read_hooks().activex_widget = ax_widget_props_register;
}

// ---- Stored texts --------------------------------------------------------------------------

AxPropText ax_prop_text_parse(std::string_view stored) {
    AxPropText out;
    std::string_view rest = skip_blanks(stored);
    if (!rest.empty() && rest.front() == '(') {
        for (const Prefix& p : kPrefixes) {
            const size_t n = std::strlen(p.text);
            if (rest.substr(0, n) == p.text) {
                out.kind = p.kind;
                rest = skip_blanks(rest.substr(n));
                break;
            }
        }
    }
    const size_t equals = rest.find('=');
    std::string_view name = rest.substr(0, equals);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    out.name = name;
    if (equals != std::string_view::npos) {
        out.has_value = true;
        out.value = skip_blanks(rest.substr(equals + 1));
        if (out.kind == AX_KIND_COLOR) out.value = ax_color_to_number(out.value);
    }
    return out;
}

std::string ax_prop_text_compose(int kind, std::string_view name, const char* value) {
    std::string text = prefix_of(kind);
    text += name;
    if (value != nullptr) {
        text += '=';
        text += kind == AX_KIND_COLOR ? ax_color_to_text(value) : std::string(value);
    }
    return text;
}

// ---- Colours -------------------------------------------------------------------------------

std::string ax_color_to_number(std::string_view text) {
    text = skip_blanks(text);
    // Colours are 32-bit patterns: every form is reduced to one, so a
    // hexadecimal colour with the high bit set reads as that pattern.
    uint32_t colour = 0;
    if (!text.empty() && text.front() == '#') {
        const auto rgb = static_cast<uint32_t>(read_number(text.substr(1), 16));
        colour = (rgb >> 16 & 0xff) | (rgb >> 8 & 0xff) << 8 | (rgb & 0xff) << 16;
    } else if (text.size() >= 2 && text[0] == '&' && (text[1] == 'H' || text[1] == 'h')) {
        colour = static_cast<uint32_t>(read_number(text.substr(2), 16));
    } else if (text.find('/') != std::string_view::npos) {
        const std::string copy(text);
        const char* cursor = copy.c_str();
        uint32_t parts[3] = {0, 0, 0};
        for (uint32_t& part : parts) {
            part = static_cast<uint32_t>(txt_strtol(&cursor, 10)) & 0xff;
            if (*cursor == '/') ++cursor;
        }
        colour = parts[0] | parts[1] << 8 | parts[2] << 16;
    } else {
        colour = static_cast<uint32_t>(read_number(text, 10));
    }
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%" PRIu32, colour);
    return buffer;
}

std::string ax_color_to_text(std::string_view number) {
    if (number.empty()) return {};
    const auto v = static_cast<uint32_t>(read_number(number, 10));
    char buffer[64];
    if (v < 0x1000000) {
        std::snprintf(buffer, sizeof buffer, "%u/%u/%u", v & 0xff, v >> 8 & 0xff, v >> 16 & 0xff);
    } else {
        const char* name = v >= 0x80000000u && v - 0x80000000u < 31 ? kSystemColours[v - 0x80000000u] : "";
        std::snprintf(buffer, sizeof buffer, "&H%.8x%s", v, name);
    }
    return buffer;
}

// ---- The dispatchers -------------------------------------------------------------------------

int ax_prop_get(PropRequest* r) {
    FieldRecord* widget = nullptr;
    const std::string* name = nullptr;
    if (const int rc = request_begin(r, &widget, &name); rc < 0) return rc;
    const bool set_mode = pr_set_mode(r);
    AxPropText stored;
    if (stored_find(widget, *name, &stored) == 0) {
        // A set of a property the widget does not store yet appends it: the
        // setter must be reached, with the new value as the caller gave it.
        if (!set_mode) return PR_E_PROP;
        pr_value_str(r, "");
        return 1;
    }
    // A live control answers with its own value.
    ObjIdNode* node = !set_mode && (r->flags & PR_F_FOR_WRITE) == 0 ? live_widget_node(r, widget) : nullptr;
    if (node != nullptr) {
        ComDriverRequest request;
        request.node = node;
        request.text = stored.name.c_str();
        if (com_driver_hook_installed()(COM_OP_GET, &request) >= 0 && request.value != nullptr) {
            stored.value = request.value;
        } else if ((r->flags & kStoredOnFailure) == 0) {
            return PR_E_PROP_VAL;
        }
    }
    switch (stored.kind) {
        case AX_KIND_INT: pr_value_int(r, PR_T_INT, static_cast<int32_t>(read_number(stored.value, 10))); break;
        case AX_KIND_BOOL: pr_value_int(r, PR_T_BOOL, static_cast<int32_t>(read_number(stored.value, 10))); break;
        case AX_KIND_COLOR: pr_value_str(r, result_text(ax_color_to_text(stored.value))); break;
        default: pr_value_str(r, result_text(stored.value)); break;
    }
    return set_mode ? 1 : 0;
}

int ax_prop_set(PropRequest* r) {
    FieldRecord* widget = nullptr;
    const std::string* name = nullptr;
    if (const int rc = request_begin(r, &widget, &name); rc < 0) return rc;
    const char* value = r->str_value != nullptr ? r->str_value : "";
    if (name->size() + std::strlen(value) + 5 >= kRecordMax) {
        com_status_set(E_INVALIDARG, nullptr);
        return PR_E_PROP_VAL;
    }
    AxPropText stored;
    int position = stored_find(widget, *name, &stored);
    int kind = stored.kind;
    std::string text;
    char number[16];
    std::snprintf(number, sizeof number, "%d", r->int_value);
    if (position == 0) {
        position = edit_count(widget->header.ext, kCodeAddin, AX_SUBCODE_PROPERTY) + 1;
        kind = r->int_value != 0 ? AX_KIND_INT : AX_KIND_STRING;
        text = r->int_value != 0 ? number : value;
    } else if (kind == AX_KIND_BOOL) {
        text = r->int_value != 0 ? "-1" : "0";
    } else if (kind == AX_KIND_COLOR) {
        text = ax_color_to_number(value);
    } else if (kind == AX_KIND_INT) {
        text = number;
    } else {
        text = value;
    }
    // The stored name keeps its spelling; a new one takes the table's.
    const std::string& spelled = stored.name.empty() ? *name : stored.name;
    // A live control takes the value first; what it refuses is not stored.
    if (ObjIdNode* node = live_widget_node(r, widget)) {
        ComDriverRequest request;
        request.node = node;
        request.text = spelled.c_str();
        request.value = text.data();
        if (com_driver_hook_installed()(COM_OP_SET, &request) != 0) return PR_E_PROP_VAL;
    }
    const std::string record = ax_prop_text_compose(kind, spelled, text.c_str());
    const int rc = edit_put_at(&widget->header.ext, kCodeAddin, AX_SUBCODE_PROPERTY, position, record.c_str(), 0);
    if (rc == EDIT_E_TOO_LONG) return PR_E_PROP_VAL;
    if (rc < 0) return PR_E_MALLOC;
    return 0;
}
