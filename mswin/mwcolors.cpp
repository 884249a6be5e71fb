// Colour texts, system colour names and the wait cursor (see mwcolors.h).
#include "mswin/mwcolors.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "mswin/mwcontext.h"
#include "pi/piglobals.h"

namespace {

constexpr const char* kSysColourNames[] = {
    "ScrollBars",     "Desktop",          "ActiveTitleBar", "InactiveTitleBar", "MenuBar",
    "WindowBackground", "WindowFrame",    "MenuText",       "WindowText",       "ActiveTitleBarText",
    "ActiveBorder",   "InactiveBorder",   "ApplicationWorkspace", "Highlight",  "HighlightedText",
    "ButtonFace",     "ButtonShadow",     "DisabledText",   "ButtonText",       "InactiveTitleBarText",
    "ButtonHilight",
};

struct CursorName {
    const char* name;
    int id;
};
constexpr CursorName kCursorNames[] = {
    {"IDC_ARROW", 32512},   {"IDC_IBEAM", 32513},    {"IDC_WAIT", 32514},    {"IDC_CROSS", 32515},
    {"IDC_UPARROW", 32516}, {"IDC_SIZE", 32640},     {"IDC_ICON", 32641},    {"IDC_SIZENWSE", 32642},
    {"IDC_SIZENESW", 32643}, {"IDC_SIZEWE", 32644},  {"IDC_SIZENS", 32645},  {"IDC_SIZEALL", 32646},
    {"IDC_NO", 32648},      {"IDC_HAND", 32649},     {"IDC_APPSTARTING", 32650}, {"IDC_HELP", 32651},
};

bool parse_triple(const char* text, unsigned* r, unsigned* g, unsigned* b) {
    return text != nullptr && std::sscanf(text, " %u / %u / %u", r, g, b) == 3;
}

}  // namespace

int wc_color_parse(const char* text, COLORREF* out) {
    unsigned r = 0, g = 0, b = 0;
    if (!parse_triple(text, &r, &g, &b)) return 0;
    // Without an application palette the colour is the plain RGB value.
    *out = RGB(static_cast<BYTE>(r), static_cast<BYTE>(g), static_cast<BYTE>(b));
    return 1;
}

int wc_sys_color_index(const char* name) {
    if (name == nullptr) return -1;
    for (int k = 0; k < static_cast<int>(std::size(kSysColourNames)); ++k)
        if (std::strcmp(name, kSysColourNames[k]) == 0) return k;
    return -1;
}

int wc_color_name_check(const char* text) {
    if (text == nullptr) return 0;
    COLORREF ignored = 0;
    return wc_color_parse(text, &ignored) != 0 || wc_sys_color_index(text) >= 0 ? 1 : 0;
}

int wc_color_table_get(PiColourTriple* table) {
    const PiGlobals& g = pi_globals();
    for (int k = 0; k < PI_COLOUR_TEXT_COUNT; ++k) {
        unsigned r = 0, gr = 0, b = 0;
        if (!parse_triple(g.colour_texts[k], &r, &gr, &b)) continue;
        table[k].red = static_cast<uint16_t>(r * 256);
        table[k].green = static_cast<uint16_t>(gr * 256);
        table[k].blue = static_cast<uint16_t>(b * 256);
    }
    return 0;
}

// ---- Cursors -------------------------------------------------------------------------------

void wc_cursor_show_top() {
    const DriverContext& c = mw_context();
    SetCursor(c.help_cursor != nullptr ? c.help_cursor : c.wait_cursor != nullptr ? c.wait_cursor : c.arrow_cursor);
}

int wc_cursor_override() {
    const DriverContext& c = mw_context();
    if (c.help_cursor == nullptr && c.wait_cursor == nullptr) return 0;
    wc_cursor_show_top();
    return 1;
}

int wc_wait_cursor_set(int state) {
    DriverContext& c = mw_context();
    const int previous = (c.flags & MW_WAIT_CURSOR) != 0 ? 1 : 0;
    if ((state != 0 && state != 1) || state == previous) return previous;
    c.wait_cursor = state == 1 ? LoadCursorA(nullptr, IDC_WAIT) : nullptr;
    wc_cursor_show_top();
    if (state == 1) {
        c.flags |= MW_WAIT_CURSOR;
    } else {
        c.flags &= ~MW_WAIT_CURSOR;
    }
    return previous;
}

int wc_cursor_id(const char* name) {
    if (name == nullptr) return 0;
    for (const CursorName& n : kCursorNames)
        if (std::strcmp(name, n.name) == 0) return n.id;
    return 0;
}
