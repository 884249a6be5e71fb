// Colour texts, system colour names and the wait cursor (see mwcolors.h).
#include "mswin/mwcolors.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "interaction/colours.h"
#include "mswin/mwcontext.h"
#include "mswin/mwfield.h"
#include "mswin/mwfonts.h"
#include "mswin/mwform.h"
#include "mswin/mwgraph.h"
#include "mswin/mwpalette.h"
#include "mswin/mwpicture.h"
#include "pi/piattrs.h"
#include "pi/picolors.h"
#include "pi/pidisplay.h"
#include "pi/piform.h"
#include "pi/piglobals.h"
#include "pi/pigraph.h"
#include "pi/xifield.h"
#include "screens/screenrec.h"

namespace {

// Turns colour texts into COLORREF values and cached brushes, and chooses the cursor the driver
// shows. A colour is resolved from the form, an enclosing box, a system colour name or an "r/g/b"
// text, then becomes a brush pair whose brushes and palette use are handed back by
// wc_brush_pair_release. The cursor half keeps the help and wait cursors in the driver context,
// where one function decides which of them is on top; named cursors are looked up among the
// predefined ones first and then among resources.
constexpr const char* kSysColourNames[] = {
    "ScrollBars",     "Desktop",          "ActiveTitleBar", "InactiveTitleBar", "MenuBar",
    "WindowBackground", "WindowFrame",    "MenuText",       "WindowText",       "ActiveTitleBarText",
    "ActiveBorder",   "InactiveBorder",   "ApplicationWorkspace", "Highlight",  "HighlightedText",
    "ButtonFace",     "ButtonShadow",     "DisabledText",   "ButtonText",       "InactiveTitleBarText",
    "ButtonHilight",
};

// Pairs a predefined cursor's name with its Windows resource number, which LoadCursorA takes
// through MAKEINTRESOURCE with a null instance.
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

constexpr const char* kHelpCursor = "osthelp";

// Blanks around the numbers and slashes are accepted, and text after the third number is ignored.
// "255/128/0" gives 255, 128 and 0; "255/128" fails, though r and g have been written by then, so
// callers use the values only on true.
bool colors_parse_triple(const char* text, unsigned* r, unsigned* g, unsigned* b) {
    return text != nullptr && std::sscanf(text, " %u / %u / %u", r, g, b) == 3;
}

}  // namespace

int wc_color_parse(const char* text, int complement, COLORREF* out) {
    unsigned r = 0, g = 0, b = 0;
    if (!colors_parse_triple(text, &r, &g, &b)) return 0;
    // Without an application palette this is the plain RGB value.
    *out = wc_palette_rgb(static_cast<BYTE>(r), static_cast<BYTE>(g), static_cast<BYTE>(b), complement);
    return 1;
}

namespace {

// The form's background as the form record keeps it; false when it has none.
bool colors_form_background(const MwFormRecord* form, COLORREF* out) {
    // The first brush tells whether the form has a background; the colour is then read from the
    // description, not from the brush.
    if (form == nullptr || form->background.brushes[0] == nullptr) return false;
    *out = form->background.descriptions[0].lbColor;
    return true;
}

}  // namespace

int wc_color_inherited(const MwGraphNode* node, COLORREF* out) {
    // Bounded by the number of boxes a screen can hold, so that a damaged
    // chain of containers never loops.
    for (int depth = 0; node != nullptr && depth < 4096; ++depth) {
        // A fill that itself came from the form or a container is not taken as the box's own; the
        // walk goes on outwards to where the colour was set.
        const bool own = (node->colour_flags & (MW_COLOUR_BG_FORM | MW_COLOUR_BG_INHERITED)) == 0;
        if (own && node->fill.lbStyle == BS_SOLID) {
            *out = node->fill.lbColor;
            return 1;
        }
        // A frame box without a solid colour of its own ends the search, so boxes around it are
        // not consulted and wc_color_resolve falls back to the form's background.
        if (node->frame_box) return 0;
        BoxObject* box = pi_graph_object(static_cast<const PiGraph*>(node->object));
        BoxObject* container = box != nullptr ? clr_container_of(&box->header) : nullptr;
        node = container != nullptr ? mw_graph_node(pi_graph_of(container)) : nullptr;
    }
    return 0;
}

// Sources are tried in a fixed order: form or enclosing box (backgrounds only), then system colour
// name, then number triple. A background flagged as inherited but passed without an object falls
// through to its text. On 0, out has not been written.
int wc_color_resolve(const char* text, int flags, void* object, int complement, int foreground, COLORREF* out) {
    if (foreground == 0 && (flags & (MW_COLOUR_BG_FORM | MW_COLOUR_BG_INHERITED)) != 0 && object != nullptr) {
        // The object is the form's record when the background is the form's,
        // else the node of the enclosing box.
        const MwFormRecord* form = nullptr;
        // The flag alone tells what the untyped object points to, so flags and object must be
        // passed as a matching pair; with both flags set, the form record is expected.
        if ((flags & MW_COLOUR_BG_FORM) != 0) {
            form = static_cast<const MwFormRecord*>(object);
        } else {
            const auto* node = static_cast<const MwGraphNode*>(object);
            if (wc_color_inherited(node, out) != 0) return 1;
            form = node->form;
        }
        // A form without a background of its own shows the system's window colour, so an inherited
        // background always resolves.
        if (!colors_form_background(form, out)) *out = GetSysColor(COLOR_WINDOW);
        return 1;
    }
    if ((foreground == 0 && (flags & MW_COLOUR_BG_SYSTEM) != 0) ||
        (foreground != 0 && (flags & MW_COLOUR_FG_SYSTEM) != 0)) {
        const int index = wc_sys_color_index(text);
        if (index < 0) return 0;
        *out = GetSysColor(index);
        return 1;
    }
    return wc_color_parse(text, complement, out);
}

// ---- Brush pairs ---------------------------------------------------------------------------

void wc_brush_pair_make(COLORREF colour, MwBrushPair* pair, int complement) {
    (void)complement;  // the complement's use was counted with the colour
    // Slot 0 keeps the exact colour asked for, slot 1 the colour as shown: the same one under an
    // application palette, else the nearest colour the display offers. Each description is kept
    // because the brush is later released by it.
    pair->descriptions[0] = LOGBRUSH{BS_SOLID, colour, 0};
    pair->brushes[0] = mw_brush_acquire(pair->descriptions[0]);
    COLORREF shown = colour;
    if (wc_palette_in_use() != 0) {
        wc_palette_color_use(colour);
    } else {
        shown = mw_nearest_color(colour);
    }
    pair->descriptions[1] = LOGBRUSH{BS_SOLID, shown, 0};
    pair->brushes[1] = mw_brush_acquire(pair->descriptions[1]);
}

void wc_brush_pair_from_text(const char* text, int complement, int flags, int foreground, MwBrushPair* pair,
                             void* object) {
    COLORREF colour = 0;
    // A text that gives no colour leaves the pair as the caller passed it, which is why
    // wc_element_colors tests the first brush afterwards.
    if (wc_color_resolve(text, flags, object, complement, foreground, &colour) != 0)
        wc_brush_pair_make(colour, pair, complement);
}

void wc_brush_pair_release(int complement, MwBrushPair* pair) {
    bool queued = false;
    for (int k = 0; k < 2; ++k) {
        if (pair->brushes[k] == nullptr) continue;
        mw_brush_release(pair->descriptions[k]);
        pair->brushes[k] = nullptr;
        // wc_brush_pair_make counts one palette use for both brushes, so one release is queued per
        // pair, with the colour of the first slot in use. The brushes are nulled, so a second call
        // does nothing.
        if (!queued) wc_palette_release_later(pair->descriptions[k].lbColor, complement);
        queued = true;
    }
}

void wc_brush_pair_null(MwBrushPair* pair) {
    pair->descriptions[0] = pair->descriptions[1] = LOGBRUSH{0, 0, 0};
    // A stock brush that paints nothing; it does not come from the brush cache.
    pair->brushes[0] = pair->brushes[1] = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}

int wc_sys_color_index(const char* name) {
    if (name == nullptr) return -1;
    // The position in the table is the GetSysColor index, so the order of the names must not
    // change: "WindowText" stands at 8, which is COLOR_WINDOWTEXT. The comparison is
    // case-sensitive.
    for (int k = 0; k < static_cast<int>(std::size(kSysColourNames)); ++k)
        if (std::strcmp(name, kSysColourNames[k]) == 0) return k;
    return -1;
}

int wc_color_name_check(const char* text) {
    if (text == nullptr) return 0;
    unsigned r = 0, g = 0, b = 0;
    return colors_parse_triple(text, &r, &g, &b) || wc_sys_color_index(text) >= 0 ? 1 : 0;
}

int wc_color_table_get(PiColourTriple* table) {
    const PiGlobals& g = pi_globals();
    for (int k = 0; k < PI_COLOUR_TEXT_COUNT; ++k) {
        unsigned r = 0, gr = 0, b = 0;
        // An entry whose text is not a triple is skipped and keeps what the caller had in it.
        if (!colors_parse_triple(g.colour_texts[k], &r, &gr, &b)) continue;
        // Widens 8-bit components to 16 bits by moving them to the high byte: 255 becomes 65280,
        // 128 becomes 32768.
        table[k].red = static_cast<uint16_t>(r * 256);
        table[k].green = static_cast<uint16_t>(gr * 256);
        table[k].blue = static_cast<uint16_t>(b * 256);
    }
    return 0;
}

int wc_element_colors(ItemRef* item, MwElementColours* out) {
    const char* texts[2] = {nullptr, nullptr};  // foreground, background
    if (pi_ref_attr_colors(item, &texts[0], &texts[1]) == 0) return 0;
    for (int k = 0; k < 2; ++k) {
        // A missing or empty text leaves that half of the result untouched, so the caller's
        // defaults remain.
        if (texts[k] == nullptr || *texts[k] == '\0') continue;
        MwBrushPair pair;
        wc_brush_pair_from_text(texts[k], 0, 0, k == 0 ? 1 : 0, &pair, nullptr);
        if (pair.brushes[0] == nullptr) continue;
        (k == 0 ? out->foreground_brush : out->background_brush) = pair.brushes[0];
        (k == 0 ? out->foreground : out->background) = pair.descriptions[0].lbColor;
        // Released at once: the brushes stay in the cache until its next
        // purge, long enough for the drawing under way.
        wc_brush_pair_release(0, &pair);
    }
    out->mode = 2;
    return 1;
}

// ---- Cursors -------------------------------------------------------------------------------

void wc_cursor_show_top() {
    const DriverContext& c = mw_context();
    // Help wins over waiting, and waiting over the arrow. Ending one mode therefore uncovers the
    // other if it is still on.
    SetCursor(c.help_cursor != nullptr ? c.help_cursor : c.wait_cursor != nullptr ? c.wait_cursor : c.arrow_cursor);
}

int wc_cursor_override() {
    const DriverContext& c = mw_context();
    // With 0 no cursor has been set, and the choice is left to the caller.
    if (c.help_cursor == nullptr && c.wait_cursor == nullptr) return 0;
    wc_cursor_show_top();
    return 1;
}

int wc_wait_cursor_set(int state) {
    DriverContext& c = mw_context();
    const int previous = (c.flags & MW_WAIT_CURSOR) != 0 ? 1 : 0;
    // A state other than 0 or 1 changes nothing and so serves as a query; repeating the current
    // state does not load the cursor again.
    if ((state != 0 && state != 1) || state == previous) return previous;
    c.wait_cursor = state == 1 ? LoadCursorA(nullptr, IDC_WAIT) : nullptr;
    // While help mode is on this still shows the help cursor; the wait cursor then appears when
    // help ends.
    wc_cursor_show_top();
    if (state == 1) {
        c.flags |= MW_WAIT_CURSOR;
    } else {
        c.flags &= ~MW_WAIT_CURSOR;
    }
    return previous;
}

HCURSOR wc_cursor_load(const char* name) {
    if (name == nullptr || *name == '\0') return nullptr;
    // The application's resources come first, so a cursor there takes precedence over one that
    // mw_cursor_load would find under the same name.
    if (HCURSOR cursor = LoadCursorA(mw_context().resource_instance, name)) return cursor;
    return mw_cursor_load(name);
}

int wc_help_cursor_set(int enable) {
    DriverContext& c = mw_context();
    // The screen manager's help mode is the driver's context-help mode: the
    // message filter then turns a left click into a help request to the
    // clicked window, and form windows answer that request.
    c.help_mode = enable != 0;
    c.help_cursor = enable != 0 ? wc_cursor_load(kHelpCursor) : nullptr;
    wc_cursor_show_top();
    // Buttons, option menus and combo boxes that tabbing passes over take
    // clicks while help is asked for, so that their help can be shown.
    ScreenRecord* screen = scr_current();
    // Without a current screen there are no widgets to switch, but the mode and the cursor have
    // already changed.
    if (screen == nullptr || screen->elements == nullptr) return 0;
    for (int k = 0; k < screen->element_count; ++k) {
        ElementRecord* element = screen->elements[k];
        FieldRecord* field = element != nullptr ? element->field : nullptr;
        if (field == nullptr || (element->protect & PROT_TPROTECT) == 0) continue;
        const int type = field->widget_type;
        // The range test relies on the order of the widget type constants: every type from
        // WT_PUSH_BUTTON to WT_OPTION_MENU is included.
        if (!((type >= WT_PUSH_BUTTON && type <= WT_OPTION_MENU) || type == WT_COMBO_BOX)) continue;
        if (xi_field_is_hidden(field) != 0) continue;
        FieldDriverRecord* record = mw_field_record(pi_elem_display(element));
        // Leaving help mode disables these windows again; fields without the tab protection were
        // skipped above and keep their state.
        if (record != nullptr && record->window != nullptr) EnableWindow(record->window, enable != 0 ? TRUE : FALSE);
    }
    return 0;
}

HCURSOR wc_cursor_by_name(const char* name) {
    if (name == nullptr || *name == '\0') return LoadCursorA(nullptr, IDC_ARROW);
    // Predefined names are tried before resources, so a resource called "IDC_WAIT" would not be
    // reached through here.
    if (const int id = wc_cursor_id(name); id != 0) return LoadCursorA(nullptr, MAKEINTRESOURCE(id));
    return wc_cursor_load(name);
}

HCURSOR wc_form_cursor_load(PiForm* form) {
    if (form == nullptr) return nullptr;
    HCURSOR cursor = wc_cursor_by_name(pi_form_attr(form, PI_ATTR_Q_POINTER));
    // The pending mark is cleared even when no cursor was found, so a bad name is not retried on
    // account of this mark.
    form->pending &= ~PI_PENDING_CURSOR;
    return cursor;
}

int wc_cursor_id(const char* name) {
    if (name == nullptr) return 0;
    for (const CursorName& n : kCursorNames)
        if (std::strcmp(name, n.name) == 0) return n.id;
    // 0 can mean "not a predefined name" because no entry of the table has that number.
    return 0;
}
