// The frame's status line (see mwstatusbar.h).
//
// The status line is a "msctls_statusbar32" window whose procedure is the
// message line's; its parts are the sections of the screen manager's current
// status bar. Sections left of the message area are placed from the left
// edge, those after it from the right edge, and the message area takes what
// remains between the two groups.
#include "mswin/mwstatusbar.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/statusbar.h"
#include "mswin/mw3d.h"
#include "mswin/mwcolors.h"
#include "mswin/mwcontext.h"
#include "mswin/mwfonts.h"
#include "mswin/mwform.h"
#include "mswin/mwframebars.h"
#include "mswin/mwinit.h"
#include "mswin/mwmsgline.h"
#include "mswin/mwpalette.h"
#include "pi/piattrs.h"
#include "pi/picolors.h"
#include "pi/piglobals.h"
#include "pi/piindex.h"
#include "pi/pimsg.h"
#include "pi/pisync.h"
#include "sm_msg.h"
#include "sm_pi.h"

namespace {

// Code passed with the new window to the driver's hook, once the window's style and font are set
// but before it is shown.
constexpr int kHookStatusBarMade = 1004;
// Pixels added to both kinds of measured section width, so even a section of width 0 comes out 6
// wide.
constexpr int kSectionPadding = 6;
constexpr const char* kSection = "Ostrivans StatusLine";
constexpr const char* kFontTable = "Ostrivans FontTable";
// A run whose attribute has one of these bits is sent as opaque; without them its background
// colour is parsed but the run is marked transparent.
constexpr uint32_t kBackgroundBits = 0xC700;  // attribute bits that paint a background
// Runs with this attribute are sent without a colour record.
constexpr int kNormalAttribute = 7;

// The status bar's own procedure, null until a status line was made.
WNDPROC g_previous_proc = nullptr;

// Ties a lock key to the section type that shows its state and to the label shown while it is on.
// The same label gives the section its width.
struct Indicator {
    int key;
    int type;
    const char* label;
};
constexpr Indicator kIndicators[] = {
    {VK_CAPITAL, SBS_CAPS, "CAP"},
    {VK_NUMLOCK, SBS_NUM, "NUM"},
    {VK_SCROLL, SBS_SCROLL, "SCR"},
};

// Null means the type is no indicator, and the caller then measures the section by its character
// count. The overwrite label is handled apart because it has no entry in the key table.
const char* indicator_label(int type) {
    if (type == SBS_INSERT) return "OVR";
    for (const Indicator& i : kIndicators)
        if (i.type == type) return i.label;
    return nullptr;
}

// "r/g/b" into a colour; false unless all three are there.
bool statusbar_parse_triple(const char* text, COLORREF* out) {
    // The colour pointers of an attribute start out null in the caller, so null counts as "no
    // colour" here.
    if (text == nullptr) return false;
    int red = 0, green = 0, blue = 0;
    char end = 0;
    // The trailing %c catches leftover characters: "192/192/192" converts 3 items and passes,
    // "1/2/3x" converts 4 and "1/2" only 2, and both are refused. The output is untouched on
    // refusal. Components are cut to their low 8 bits, so 256 becomes 0.
    if (std::sscanf(text, "%d/%d/%d%c", &red, &green, &blue, &end) != 3) return false;
    *out = RGB(red & 0xFF, green & 0xFF, blue & 0xFF);
    return true;
}

// Tries a stock font first, then an alias, and finally parses the name itself as a font
// description. Null when the description can't be parsed, in which case the caller leaves the
// window's font alone.
HFONT font_by_name(const char* name) {
    int stock = 0, fixed = 0;
    if (wc_stock_font_find(name, &stock, &fixed) != 0) return static_cast<HFONT>(GetStockObject(stock));
    const char* alias = pi_alias_lookup(name, pi_alias_table());
    // The layer reads its font aliases from the driver only after the
    // driver's start, which makes this status line: a name its table does not
    // hold yet is looked up in the font table of the initialisation file,
    // where the layer's table comes from.
    std::string from_file;
    // A lookup that answers the name itself counts as no alias found, just like null.
    if (alias == nullptr || std::strcmp(alias, name) == 0) {
        from_file = mw_profile_string(kFontTable, name, "");
        if (!from_file.empty()) alias = from_file.c_str();
    }
    // The alias may point into from_file, so that string has to stay in scope until the parse is
    // done.
    LOGFONTA description{};
    if (mw_font_parse_name(&description, alias != nullptr ? alias : name) == 0) return nullptr;
    return mw_font_acquire(description);
}

// A control answers WM_GETFONT with null while it uses the system font, so that font is
// substituted to keep measurements in line with the drawing.
HFONT window_font(HWND window) {
    auto font = reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0));
    return font != nullptr ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

}  // namespace

// Makes the window, puts the message line's procedure in front of the control's own, then sets
// style and font before showing it. A null colour array copies the style of the existing status
// line, and shadow_width, flags and height are then ignored. Answers null when the window can't be
// made or the message line refuses its initialisation.
HWND wc_statusbar_create(HWND parent, const COLORREF* colours, int height, int shadow_width, int flags,
                         const char* font_name) {
    DriverContext& c = mw_context();
    MessageLineStyle style;
    // The array order is background, highlight, shadow, text; mw_status_bar_create fills it in the
    // same order.
    if (colours != nullptr) {
        style.shadow_width = static_cast<int16_t>(shadow_width);
        style.flags = static_cast<uint16_t>(flags);
        style.background = colours[0];
        style.highlight = colours[1];
        style.shadow = colours[2];
        style.text = colours[3];
        style.palette = wc_palette_handle();
        style.height = height;
    } else if (const MessageLineStyle* existing = wc_msgline_style(wc_msgline_record(c.status_bar))) {
        // The same settings as the status line that exists.
        style = *existing;
    }
    RECT client{};
    GetClientRect(parent, &client);
    // Created without WS_VISIBLE and with no size, so nothing appears before the style and font
    // are in place.
    HWND window = CreateWindowExA(0, STATUSCLASSNAMEA, nullptr, WS_CHILD | WS_CLIPSIBLINGS | SBARS_SIZEGRIP, 0,
                                  client.bottom, 0, 0, parent,
                                  reinterpret_cast<HMENU>(static_cast<intptr_t>(MW_STATUS_BAR_ID)), c.instance, nullptr);
    if (window == nullptr) return nullptr;
    // The procedure must be replaced before MW_ML_INIT is sent, because that message is meant for
    // the new procedure. The old one is also handed over in the style.
    g_previous_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(wc_msgline_proc)));
    style.previous_proc = g_previous_proc;
    const MessageLineInit init{&style, nullptr};
    // Any non-zero answer is a failure. The init record and the style lie on this stack frame, so
    // their addresses hold just for the duration of the call.
    if (SendMessageA(window, MW_ML_INIT, 0, reinterpret_cast<LPARAM>(&init)) != 0) {
        DestroyWindow(window);
        return nullptr;
    }
    if (font_name != nullptr && *font_name != '\0') {
        if (HFONT font = font_by_name(font_name)) SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    }
    if (c.hook != nullptr) c.hook(kHookStatusBarMade, window, nullptr);
    ShowWindow(window, SW_SHOW);
    // The frame's layout accounts for the status line as one of its control bars.
    mw_status_bar_wrap(window);
    return window;
}

// Reads the settings from the initialisation file, creates the status line on the frame and
// records it in the driver context. The context holds null if creation failed.
HWND mw_status_bar_create() {
    DriverContext& c = mw_context();
    const bool palette = wc_palette_handle() != nullptr;
    COLORREF colours[4] = {};
    const std::string back = mw_profile_string(kSection, "BackColor", palette ? "192/192/192" : "128/128/128");
    // A result of 0 means the colour didn't parse, and the same grey as the default text is used.
    // The background must be settled here, since the other three colours can be derived from it.
    if (wc_color_parse(back.c_str(), 0, &colours[0]) == 0) colours[0] = palette ? RGB(192, 192, 192) : RGB(128, 128, 128);
    // Empty highlight, shadow and text colours are derived from the background.
    constexpr struct {
        const char* key;
        int mode;
    } kDerived[] = {{"HighLightColor", 2}, {"ShadowColor", 1}, {"TextColor", 0}};
    // Entry k fills colours[k + 1]: highlight, shadow, text. A setting that is present but doesn't
    // parse is derived just like an empty one.
    for (int k = 0; k < 3; ++k) {
        const std::string text = mw_profile_string(kSection, kDerived[k].key, "");
        COLORREF& colour = colours[k + 1];
        if (!text.empty() && wc_color_parse(text.c_str(), 0, &colour) != 0) continue;
        const COLORREF derived = mw_color_derive(wc_palette_color(colours[0]), kDerived[k].mode);
        colour = wc_palette_rgb(GetRValue(derived), GetGValue(derived), GetBValue(derived), 0);
    }
    // Stays -1 for "DEFAULT", a comparison that is case-sensitive.
    int height = -1;
    const std::string height_text = mw_profile_string(kSection, "Height", "DEFAULT");
    if (height_text != "DEFAULT") {
        PiMeasure measure{65535.0f, PI_UNIT_NONE};
        pi_measure_parse(&measure, height_text.c_str());
        // Rounds to the nearest whole number before the conversion to pixels: 20.6 becomes 21 and
        // 20.4 becomes 20.
        int pixels = static_cast<int>(measure.value + 0.5f);
        measure.value = static_cast<float>(pixels);
        pi_measure_to_pixels(nullptr, nullptr, nullptr, &measure, 1, &pixels);
        // Narrowing to 16 bits turns 65535, the value the measure starts with, into -1, the same
        // as the default height.
        height = static_cast<int16_t>(pixels);
    }
    const int shadow = std::abs(std::atoi(mw_profile_string(kSection, "ShadowWidth", "2")));
    int flags = MW_ML_SYSTEM_COLOURS;
    std::string words = mw_profile_string(kSection, "Flags", "");
    // strtok writes terminators into the buffer, which is why the words are kept in a modifiable
    // string. Words match in any case, unknown ones are ignored, and PURECOLORS has no effect
    // while a palette is in use.
    for (char* word = std::strtok(words.data(), " \t"); word != nullptr; word = std::strtok(nullptr, " \t")) {
        if (strcasecmp(word, "STATUSBARCOLORS") == 0) flags &= ~MW_ML_SYSTEM_COLOURS;
        else if (strcasecmp(word, "PURECOLORS") == 0 && !palette) flags |= MW_ML_NEAREST_COLOURS;
        else if (strcasecmp(word, "ETCHEDIN") == 0) flags |= MW_ML_ETCHED_IN;
    }
    const std::string font = mw_profile_string(kSection, "Font", "SYSTEM_FIXED_FONT");
    c.status_bar = wc_statusbar_create(c.frame, colours, height, static_cast<int16_t>(shadow), flags, font.c_str());
    // The frame lays its client area out again with the status line in it.
    if (c.status_bar != nullptr && c.frame != nullptr) {
        // The frame's size hasn't changed, so Windows sends no WM_SIZE by itself; one is sent by
        // hand with the current client size.
        RECT client{};
        GetClientRect(c.frame, &client);
        SendMessageA(c.frame, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    }
    return c.status_bar;
}

// The text goes to the form's window if the request names a form that has one, otherwise to the
// status line. Answers 0 even when there is nothing to show, and -1 when memory for the text runs
// out.
int wc_statusbar_show_text(int, const PiStatusWriteRecord* request) {
    DriverContext& c = mw_context();
    if (c.status_bar == nullptr || request == nullptr || request->change == nullptr) return 0;
    const PiStatusChange& change = *request->change;
    const StatusLineBuffer* buffer = change.buffer;
    HWND target = c.status_bar;
    if (request->form != nullptr) {
        HWND form_window = mw_form_window(request->form);
        if (form_window != nullptr) target = form_window;
    }
    std::string text;
    if (buffer != nullptr) {
        const int length = xi_statline_length(buffer);
        try {
            text.assign(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
        } catch (const std::bad_alloc&) {
            return -1;
        }
        xi_statline_get_text(buffer, text.data(), length + 1);
        // Drops the terminator and whatever follows it, so that text.size() below is the real
        // number of characters.
        text.resize(std::strlen(text.c_str()));
    }
    // Without a buffer the text is still empty here, so the target's text is cleared.
    SendMessageA(target, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // The colour runs always go to the frame's status line.
    const int runs = buffer != nullptr ? xi_statline_run_count(buffer) : 0;
    for (int k = 0; k < runs; ++k) {
        PiStatusRun run{};
        if (xi_statline_get_run(buffer, &run, k) != 0) continue;
        // Skips runs that end before the changed part. With change.first at 10, a run from 2 of 8
        // characters ends at 9 and is skipped; one of 9 characters ends at 10 and is sent.
        if (run.first + run.count - 1 < change.first) continue;
        const char* foreground = nullptr;
        const char* background = nullptr;
        pi_attr_colors(static_cast<uint32_t>(run.attribute), &foreground, &background);
        ColorRun colour_run;
        colour_run.position = run.first;
        colour_run.flags = 0;
        // Both colours must parse, or the run is sent without a colour record, as for the normal
        // attribute.
        if (run.attribute != kNormalAttribute && statusbar_parse_triple(foreground, &colour_run.text) &&
            statusbar_parse_triple(background, &colour_run.background)) {
            colour_run.mode = (static_cast<uint32_t>(run.attribute) & kBackgroundBits) != 0 ? MW_RUN_OPAQUE
                                                                                          : MW_RUN_TRANSPARENT;
            SendMessageA(c.status_bar, MW_ML_ADD_RUN, static_cast<WPARAM>(run.first),
                         reinterpret_cast<LPARAM>(&colour_run));
        } else {
            SendMessageA(c.status_bar, MW_ML_ADD_RUN, static_cast<WPARAM>(run.first), 0);
        }
    }
    SendMessageA(target, MW_ML_CUT_RUNS, text.size(), 0);
    return 0;
}

// Width in pixels, padding included, measured in the window's own font. Answers 0 without a
// window, without a current status bar or for a section out of range.
int wc_statusbar_section_width(HWND window, int section) {
    const StatusBar* bar = sb_current();
    if (window == nullptr || bar == nullptr || section < 0 || section >= bar->count) return 0;
    HDC dc = GetDC(window);
    // A DC from GetDC starts with the default font, so the window's is selected for measuring and
    // the old one put back before the release.
    HGDIOBJ old = SelectObject(dc, window_font(window));
    int width = 0;
    const StatusBarSection& s = bar->sections[section];
    // An indicator is as wide as its label whether or not it is lit, so the layout doesn't shift
    // when a key is toggled.
    if (const char* label = indicator_label(s.type); label != nullptr && s.type >= SBS_INSERT) {
        SIZE size{};
        GetTextExtentPoint32A(dc, label, static_cast<int>(std::strlen(label)), &size);
        width = size.cx + kSectionPadding;
    } else {
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        // A character counts as the mean of the average and the widest one: with 8 and 16 that is
        // 12, so a section of 10 characters takes 126 pixels. Negative widths count as 0.
        width = std::max(s.width, 0) * ((tm.tmAveCharWidth + tm.tmMaxCharWidth) / 2) + kSectionPadding;
    }
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return width;
}

// Computes the right edge of each part and sends edges and types to the window. A non-zero
// argument also sends the text and the lock-key states again.
void wc_statusbar_layout(int full) {
    HWND window = mw_context().status_bar;
    const StatusBar* bar = sb_current();
    if (window == nullptr || bar == nullptr || bar->count <= 0) return;
    int borders[3] = {0, 0, 0};
    SendMessageA(window, SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders));
    const int vertical = borders[1];
    const int gap = borders[2];
    RECT client{};
    GetClientRect(window, &client);
    const bool grip = (GetWindowLongA(window, GWL_STYLE) & SBARS_SIZEGRIP) != 0;
    const int last_type = bar->sections[bar->count - 1].type;
    const int grip_width = GetSystemMetrics(SM_CXVSCROLL);
    int usable_right = client.right - vertical;
    // The size grip's room, taken as the width of a scroll bar, is kept free at the right. A
    // message area at the end may run under the grip, and a closing SBS_TEXT1 section is widened
    // instead, further down.
    if (grip && last_type != SBS_MSGLINE && last_type != SBS_TEXT1) usable_right -= grip_width;
    std::vector<int> edges(static_cast<size_t>(bar->count), 0);
    std::vector<int32_t> types(static_cast<size_t>(bar->count), 0);
    int message_area = -1;
    for (int i = 0; i < bar->count; ++i) {
        types[static_cast<size_t>(i)] = bar->sections[i].type;
        // The first message area divides the groups; a later section of that type is placed from
        // the right like its neighbours.
        if (message_area < 0 && bar->sections[i].type == SBS_MSGLINE) message_area = i;
    }
    // From the left, up to the message area.
    int x = vertical;
    const int left_end = message_area < 0 ? bar->count : message_area;
    for (int i = 0; i < left_end; ++i) {
        // Edges are inclusive, hence the -1. Starting at x = 2 with a gap of 2, a 40-pixel section
        // ends at 41 and the next starts at 44.
        const int right = std::min(x + wc_statusbar_section_width(window, i) - 1, usable_right);
        edges[static_cast<size_t>(i)] = right;
        x = right + gap + 1;
    }
    // From the right, down to the message area, which takes what remains.
    if (message_area >= 0) {
        int limit = usable_right;
        // Say usable_right is 400, the gap 2, and sections of 50 and 30 follow the message area:
        // the last ends at 400, the one before at 368, and the message area at 316.
        for (int i = bar->count - 1; i >= message_area; --i) {
            int right = limit;
            // In a window too narrow for both groups, the part collapses onto the last edge of the
            // left group. An x of 0 is kept at 0, since subtracting the gap would make the edge
            // negative.
            if (right < x) right = x == 0 ? 0 : x - gap - 1;
            edges[static_cast<size_t>(i)] = right;
            if (i == message_area) break;
            int taken = wc_statusbar_section_width(window, i) + gap;
            if (grip && i == bar->count - 1 && bar->sections[i].type == SBS_TEXT1) taken += grip_width;
            limit -= taken;
        }
    }
    SendMessageA(window, SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
    SendMessageA(window, MW_ML_PART_TYPES, types.size(), reinterpret_cast<LPARAM>(types.data()));
    if (full != 0 && g_previous_proc != nullptr) {
        const std::string text = wc_msgline_text(wc_msgline_record(window));
        SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        SendMessageA(window, SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
        for (int key : {VK_NUMLOCK, VK_CAPITAL, VK_SCROLL}) wc_statusbar_key_state(key);
    }
    InvalidateRect(window, nullptr, TRUE);
}

// Fits the status line to the frame and moves the MDI client into the remaining rectangle. Does
// nothing while the frame is minimised; a null rectangle leaves the MDI client where it is.
void wc_statusbar_frame_size(const RECT* rest) {
    DriverContext& c = mw_context();
    if (c.status_bar == nullptr || (c.frame != nullptr && IsIconic(c.frame))) return;
    const LRESULT size = SendMessageA(c.status_bar, MW_ML_DEFAULT_SIZE, 0, 0);
    // The high word of the default size is the height. The control applies a new minimum height
    // when it next gets WM_SIZE, so that message must follow.
    SendMessageA(c.status_bar, SB_SETMINHEIGHT, HIWORD(size), 0);
    SendMessageA(c.status_bar, WM_SIZE, SIZE_RESTORED, 0);
    if (c.mdi_client != nullptr && rest != nullptr)
        MoveWindow(c.mdi_client, rest->left, rest->top, rest->right - rest->left, rest->bottom - rest->top, TRUE);
}

// Shows or clears the label of a lock key in each section of its type. Keys outside the indicator
// table are ignored.
void wc_statusbar_key_state(int virtual_key) {
    const Indicator* indicator = nullptr;
    for (const Indicator& i : kIndicators)
        if (i.key == virtual_key) indicator = &i;
    if (indicator == nullptr) return;
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    // The low bit of a key's state is its toggle; the high bit, set while the key is held down, is
    // masked out. An unlit indicator gets empty text.
    const char* text = (keys[virtual_key] & 0x01) != 0 ? indicator->label : "";
    const StatusBar* bar = sb_current();
    if (bar == nullptr) return;
    for (int i = 0; i < bar->count; ++i)
        if (bar->sections[i].type == indicator->type) sm_sb_settext(i, text);
}

// Answers 1 when the section was drawn and 0 when there was nothing to draw it in.
int wc_statusbar_draw_item(const DRAWITEMSTRUCT* item) {
    HWND window = mw_context().status_bar;
    if (item == nullptr || window == nullptr) return 0;
    const int parts = static_cast<int>(SendMessageA(window, SB_GETPARTS, 0, 0));
    // Part numbers count from 0, so an item equal to the number of parts is already out of range.
    if (static_cast<int>(item->itemID) >= parts) return 0;
    RECT part{};
    SendMessageA(window, SB_GETRECT, item->itemID, reinterpret_cast<LPARAM>(&part));
    const MessageLineRecord* record = wc_msgline_record(window);
    // Without a shadow the section is painted over the full client height; its left and right
    // edges stay those of the part.
    if (wc_msgline_shadow_width(window) == 0) {
        RECT client{};
        GetClientRect(window, &client);
        part.top = client.top;
        part.bottom = client.bottom;
    }
    wc_msgline_draw_section(item->hDC, part, record, static_cast<int>(item->itemID));
    return 1;
}
