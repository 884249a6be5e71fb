// Graphic objects (see mwgraph.h).
//
// Each PiGraph and each PiFrameBox gets one node, kept in its form record's
// list in the order made and hung on the object as its driver data. The
// form's paint draws the nodes in list order; every change invalidates the
// area the node covers, edges and title included.
#include "mswin/mwgraph.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mswin/mw3d.h"
#include "mswin/mwcaret.h"
#include "mswin/mwchart.h"
#include "mswin/mwcolors.h"
#include "mswin/mwcontext.h"
#include "mswin/mwfonts.h"
#include "mswin/mwform.h"
#include "mswin/mwgridhost.h"
#include "mswin/mwpalette.h"
#include "mswin/mwtab.h"
#include "mswin/mwtooltip.h"
#include "mswin/mwwidgetsize.h"
#include "pi/piarray.h"
#include "pi/picolors.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/piform.h"
#include "pi/pigraph.h"
#include "pi/xiobjects.h"
#include "props/objhdr.h"
#include "screens/screenrec.h"
#include "screens/tabdeck.h"

namespace {

// Gives graphs (boxes, lines, grids, charts, tab decks) and array frame boxes their Windows side.
// Creating one allocates a node, resolves its pen and fill colours and links it to the form;
// showing a grid, chart or deck then makes a child window for it. Moves and updates change the
// node and invalidate its area, and the drawing itself follows when mw_graph_paint_card walks the
// form's list. Boxes and lines are drawn here with GDI, while grids and decks are left to their
// own windows and charts to the chart refresh. Destruction gives back colours, font and window
// while the node is still whole, then detaches it from its object and frees it.
bool graph_is_frame(const MwGraphNode* node) { return node->frame_box; }

// The node's object is an untyped pointer and frame_box tells what it points to, so the cast is
// valid just for nodes that are not frames. Callers that may meet a frame box must expect null.
PiGraph* graph_of(const MwGraphNode* node) {
    return graph_is_frame(node) ? nullptr : static_cast<PiGraph*>(node->object);
}

int type_of(const MwGraphNode* node) {
    return graph_is_frame(node) ? MW_FRAME_BOX_TYPE : pi_graph_type(graph_of(node));
}

MwGraphNode* node_of_graph(const PiGraph* graph) {
    return static_cast<MwGraphNode*>(pi_object_driver_data(graph));
}

// The same five numbers form the first case of pen_style_for. Keep both lists in step, or a 3-D
// box gets a pen border as well as its edges, or neither.
bool border_is_3d_style(int style) {
    return style == 11 || style == 12 || style == 13 || style == 25 || style == 26;
}

int border_style_of(const MwGraphNode* node) {
    return graph_is_frame(node) ? pi_frame_style(static_cast<const PiFrameBox*>(node->object))
                          : pi_graph_border_style(graph_of(node));
}

// Graphs whose border style is one of the edge styles are drawn with 3-D
// edges on a form with the 3-D look; frame boxes never are.
bool drawn_3d(const MwGraphNode* node) {
    if (graph_is_frame(node)) return false;
    return border_is_3d_style(border_style_of(node)) && mw_form_is_3d(node->form);
}

// An edge style gets no pen at all under the 3-D look, because paint_box and paint_node draw its
// edges themselves. Style 12, for example, gives PS_NULL in 3-D and PS_SOLID on a flat form, while
// style 22 gives PS_DASH on both.
int pen_style_for(int border_style, bool three_d) {
    switch (border_style) {
        case 11: case 12: case 13: case 25: case 26: return three_d ? PS_NULL : PS_SOLID;
        case 15: case 22: case 23: case 24: return PS_DASH;
        case 16: return PS_DOT;
        case 17: return PS_DASHDOT;
        case 18: return PS_DASHDOTDOT;
        default: return PS_SOLID;
    }
}

// The copy belongs to the node and is freed by names_free. Null comes back for a null text and
// also when memory runs out; node_colors treats both as a missing colour name.
char* text_copy(const char* text) {
    if (text == nullptr) return nullptr;
    const size_t n = std::strlen(text);
    char* copy = static_cast<char*>(std::malloc(n + 1));
    if (copy != nullptr) std::memcpy(copy, text, n + 1);
    return copy;
}

void names_free(MwGraphNode* node) {
    std::free(node->pen_name);
    std::free(node->fill_name);
    // Cleared because graph_colors_read calls this on a living node and may then store null
    // copies; a stale pointer would be freed twice.
    node->pen_name = node->fill_name = nullptr;
}

// The font is borrowed from the form, the context or the system's stock. A node must not release
// it; node_font_free deals with the node's own font alone.
HFONT graph_form_font(const MwFormRecord* form) {
    if (form != nullptr && form->font != nullptr) return form->font;
    if (mw_context().default_font != nullptr) return mw_context().default_font;
    return static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

int line_height_of(HFONT font) {
    int average = 0, line = 0, widest = 0;
    mw_font_metrics(font, &average, &line, &widest);
    return line;
}

int form_line_height(const MwFormRecord* form) { return line_height_of(graph_form_font(form)); }

// An empty title counts as none, and a frame box never has one.
bool has_title(const MwGraphNode* node) {
    PiGraph* graph = graph_of(node);
    if (graph == nullptr) return false;
    const char* title = xi_box_title(pi_graph_object(graph));
    return title != nullptr && *title != '\0';
}

HWND graph_form_window(const MwGraphNode* node) { return node->form != nullptr ? node->form->window : nullptr; }

// The node's rectangle in the form window's client coordinates.
RECT graph_client_rect(const MwGraphNode* node) {
    // Nodes keep unscrolled form positions, so the scroll offsets come off here. With x 100, width
    // 50 and a horizontal offset of 30, the rectangle runs from 70 to 120.
    int sx = 0, sy = 0;
    mw_form_scroll_offsets(node->form, &sx, &sy);
    return RECT{node->x - sx, node->y - sy, node->x - sx + node->width, node->y - sy + node->height};
}

void node_append(MwGraphNode* node) {
    // Walking a pointer to the link, not to the node, lets an empty list and a filled one take the
    // same path. The node goes to the end because list order is paint order: later nodes are drawn
    // over earlier ones.
    auto** link = reinterpret_cast<MwGraphNode**>(&node->form->graphics);
    while (*link != nullptr) link = &(*link)->next;
    *link = node;
}

void node_unlink(MwGraphNode* node) {
    if (node->form == nullptr) return;
    auto** link = reinterpret_cast<MwGraphNode**>(&node->form->graphics);
    while (*link != nullptr && *link != node) link = &(*link)->next;
    // When the node is not in the list the walk ends at a null link, and the list stays as it was.
    if (*link == node) *link = node->next;
    node->next = nullptr;
}

MwGraphNode* node_new(int style, void* object, MwFormRecord* form, MwArrayRecord* array, bool frame) {
    // Zeroed memory matters: names, font and windows start as null, the colour flags as 0 and the
    // rectangle as empty, and later code tests these before it frees or uses them.
    auto* node = static_cast<MwGraphNode*>(std::calloc(1, sizeof(MwGraphNode)));
    if (node == nullptr) return nullptr;
    node->object = object;
    node->form = form;
    node->array = array;
    node->frame_box = frame;
    // The array's record points back to its frame node; node_detach clears this again.
    if (array != nullptr) array->frame_box = node;
    node->rop = R2_COPYPEN;
    node->pen.lopnStyle = static_cast<UINT>(pen_style_for(style, false));
    // A graph's style is read from the object itself, since the 3-D look may take its pen away.
    // Both helpers read object, form and frame_box, so those must be set by now.
    if (!frame) node->pen.lopnStyle = static_cast<UINT>(pen_style_for(border_style_of(node), drawn_3d(node)));
    // GDI draws a pen of width 0 one pixel wide. The dashed and dotted styles need such a thin
    // pen, since wider ones made by CreatePen come out solid.
    node->pen.lopnWidth = POINT{0, 0};
    node->pen.lopnColor = 0;
    node->fill.lbStyle = BS_HOLLOW;
    node_append(node);
    return node;
}

void palette_reserve(COLORREF colour) {
    if (wc_palette_in_use() != 0) wc_palette_color_use(colour);
}

// Resolves the pen and fill colours from the node's colour names.
void node_colors(MwGraphNode* node, void* parent) {
    COLORREF pen = 0;
    bool have_pen = node->pen_name != nullptr &&
                    wc_color_resolve(node->pen_name, node->colour_flags, parent, 0, 1, &pen) != 0;
    // Flag 0x1 asks for the system's window frame colour when the name is missing or does not
    // resolve.
    if (!have_pen && (node->colour_flags & 0x1) != 0) {
        pen = GetSysColor(COLOR_WINDOWFRAME);
        have_pen = true;
    }
    if (have_pen) palette_reserve(pen);
    node->pen.lopnColor = have_pen ? pen : 0;
    // Without a pen colour the border inverts what lies beneath. R2_NOTMERGEPEN yields NOT (screen
    // OR pen), and with pen 0 that is NOT screen: white FFFFFF becomes 000000 and black becomes
    // white.
    node->rop = have_pen ? R2_COPYPEN : R2_NOTMERGEPEN;
    node->fill.lbStyle = BS_HOLLOW;
    node->fill.lbColor = 0;
    node->fill.lbHatch = 0;
    const int type = type_of(node);
    // Types outside this list, the lines among them, keep the hollow brush even when a fill name
    // is set.
    const bool fills = type == PI_GRAPH_BOX || type == PI_GRAPH_LAYOUT || type == PI_GRAPH_GRID ||
                       type == PI_GRAPH_CHART || type == PI_GRAPH_TAB_DECK;
    COLORREF fill = 0;
    if (fills && node->fill_name != nullptr &&
        wc_color_resolve(node->fill_name, node->colour_flags, parent, 0, 0, &fill) != 0) {
        palette_reserve(fill);
        node->fill.lbStyle = BS_SOLID;
        node->fill.lbColor = fill;
        // The drawing mode applies to a rectangle's interior as well as to its border. Left on the
        // inverting mode, the fill would be mixed with the screen and not shown in its own colour.
        node->rop = R2_COPYPEN;
    }
}

// Must run before the colours are resolved anew, because node_colors overwrites the very values
// that have to be released here.
void node_colors_free(MwGraphNode* node) {
    if (wc_palette_in_use() != 0) {
        if (node->fill.lbStyle == BS_SOLID) wc_palette_color_release(node->fill.lbColor, 0);
        if (node->rop == R2_COPYPEN) wc_palette_color_release(node->pen.lopnColor, 0);
    }
    node->fill.lbColor = 0;
    node->pen.lopnColor = 0;
}

// Reads the graph's colour record into the node's names and resolves them.
void graph_colors_read(MwGraphNode* node) {
    PiGraph* graph = graph_of(node);
    const char* foreground = nullptr;
    const char* background = nullptr;
    int flags = 0;
    void* source = nullptr;
    pi_graph_colors(pi_graph_colors_slot(graph), pi_graph_object(graph), &foreground, &background, &flags, &source);
    // The strings from pi_graph_colors are only lent, so the node replaces its old copies with new
    // ones. On an update the caller has already released the old colours.
    names_free(node);
    node->pen_name = text_copy(foreground);
    node->fill_name = text_copy(background);
    node->colour_flags = static_cast<uint8_t>(flags);
    node_colors(node, source);
}

void node_font_free(MwGraphNode* node) {
    if (node->font_spec != nullptr) {
        // The font is released by its description and not by its handle, so font_spec must stay
        // exactly as it was passed to mw_font_acquire.
        mw_font_release(*node->font_spec);
        std::free(node->font_spec);
    }
    node->font_spec = nullptr;
    node->font = nullptr;
}

void graph_font_read(MwGraphNode* node) {
    // Attribute 0 is the font's name. When it is missing, empty or cannot be parsed, node->font
    // stays null and paint_box uses the form's font.
    const char* name = pi_graph_attr(graph_of(node), 0);
    if (name == nullptr || *name == '\0') return;
    LOGFONTA font{};
    if (mw_font_parse_name(&font, name) == 0) return;
    auto* copy = static_cast<LOGFONTA*>(std::malloc(sizeof(LOGFONTA)));
    // The copy is made before the font is acquired, so when memory runs out here there is no
    // acquired font left without a description to release it by.
    if (copy == nullptr) return;
    *copy = font;
    node->font_spec = copy;
    node->font = mw_font_acquire(*copy);
}

COLORREF graph_form_background(const MwGraphNode* node) {
    if (node->form != nullptr && node->form->background.brushes[1] != nullptr) {
        return node->form->background.descriptions[1].lbColor;
    }
    return GetSysColor(COLOR_WINDOW);
}

// The colour that lies behind the title text: the node's own fill, or the form's background for a
// hollow node. A palette index is turned into a real colour first.
COLORREF fill_color(const MwGraphNode* node) {
    const COLORREF colour = node->fill.lbStyle == BS_SOLID ? node->fill.lbColor : graph_form_background(node);
    return mw_is_palette_index(colour) ? wc_palette_color(colour) : colour;
}

// Works from the node's present rectangle, form and object. It must therefore run before a change
// to cover the old area, after it to cover the new one, and before the node is detached or freed.
void invalidate(int type, const MwGraphNode* node) {
    HWND window = graph_form_window(node);
    if (window == nullptr) return;
    RECT r = graph_client_rect(node);
    if (type == MW_FRAME_BOX_TYPE) {
        const auto* frame = static_cast<const PiFrameBox*>(node->object);
        // A frame's margins widen the area, by at least one pixel to cover the border. Margins of
        // 0 and 4 add 1 pixel left and right and 4 above and below.
        const int h = std::max<int>(frame->margins[0], 1);
        const int v = std::max<int>(frame->margins[1], 1);
        InflateRect(&r, h, v);
    } else if (type == PI_GRAPH_HLINE) {
        // A horizontal line has height 0, and its rectangle would count as empty and be dropped
        // below. At y 50 the area becomes 49 to 51; vertical lines are widened in the same way.
        InflateRect(&r, 0, 1);
    } else if (type == PI_GRAPH_VLINE) {
        InflateRect(&r, 1, 0);
    } else if ((type == PI_GRAPH_BOX || type == PI_GRAPH_LAYOUT) && has_title(node)) {
        r.top -= form_line_height(node->form) / 2;
    }
    if (node->form != nullptr && mw_form_is_3d(node->form)) InflateRect(&r, 1, 1);
    if (!IsRectEmpty(&r)) InvalidateRect(window, &r, TRUE);
}

HWND node_window(const MwGraphNode* node) {
    if (node->grid_window != nullptr) return node->grid_window;
    return node->chart_window != nullptr ? node->chart_window : node->tab_window;
}

void place(MwGraphNode* node, int x, int y, int width, int height, int type) {
    // Thickness is dropped before the comparison, so that it matches what is stored. A line
    // requested as 200 by 5 is kept as 200 by 0, and the same request again returns without a
    // repaint.
    if (type == PI_GRAPH_HLINE) height = 0;
    if (type == PI_GRAPH_VLINE) width = 0;
    if (node->x == x && node->y == y && node->width == width && node->height == height) return;
    // Invalidated twice, here for the area the node leaves and below for the one it enters.
    // Without the first call the old picture would stay on the form.
    invalidate(type, node);
    node->x = x;
    node->y = y;
    node->width = width;
    node->height = height;
    invalidate(type, node);
    // The window follows after the fields are set, because graph_client_rect reads them. Charts
    // are not moved here; mw_graph_move hands them to mw_chart_move.
    if ((type == PI_GRAPH_GRID || type == PI_GRAPH_TAB_DECK) && node_window(node) != nullptr) {
        const RECT r = graph_client_rect(node);
        MoveWindow(node_window(node), r.left, r.top, width, height, TRUE);
    }
}

// Tells the presentation layer the node goes, then destroys its window.
void node_window_destroy(MwGraphNode* node) {
    // Sent first, while the node still has its windows, object and form.
    pi_driver_call(PI_NOTE_NODE_DESTROY, 0, node);
    // A cell being edited ends first, so that its editor gives its element
    // back (the edited text already went through the field's own editing).
    if (node->grid_window != nullptr && IsWindow(node->grid_window) && GRIDTBLGetEditHandle(node->grid_window) != nullptr)
        GRIDTBLEndEdit(node->grid_window, 0);
    if (node->chart_window != nullptr) mw_chart_destroy(node);
    // Read after mw_chart_destroy, so that it sees the handles as that call left them. IsWindow
    // covers a window that has already gone, for instance together with its parent.
    HWND window = node_window(node);
    if (window != nullptr && IsWindow(window)) {
        wc_tooltip_window_unregister(window);
        DestroyWindow(window);
    }
    node->grid_window = nullptr;
    node->tab_window = nullptr;
    node->chart_window = nullptr;
}

void node_detach(MwGraphNode* node) {
    if (graph_is_frame(node)) {
        pi_frame_set_node(static_cast<PiFrameBox*>(node->object), nullptr);
        // Cleared only if it still names this node, so that another frame node set there in the
        // meantime is kept.
        if (node->array != nullptr && node->array->frame_box == node) node->array->frame_box = nullptr;
    } else {
        pi_object_set_driver_data(node->object, nullptr);
    }
}

// Frees the names and the node's memory, nothing else. Colours, font and window must be given back
// and the object detached beforehand.
void graph_node_free(MwGraphNode* node) {
    names_free(node);
    std::free(node);
}

// Every node of the form, in list order, without invalidating anything.
void destroy_all(MwFormRecord* form) {
    if (form == nullptr) return;
    auto* node = static_cast<MwGraphNode*>(form->graphics);
    // The list is emptied before the first node goes, so code called during the destruction that
    // looks at the form's list finds no half-destroyed nodes.
    form->graphics = nullptr;
    while (node != nullptr) {
        // Fetched now because the node is freed before the loop moves on.
        MwGraphNode* next = node->next;
        if (!graph_is_frame(node)) node_window_destroy(node);
        node_colors_free(node);
        node_font_free(node);
        node_detach(node);
        graph_node_free(node);
        node = next;
    }
}

// The title with its mnemonic marked by "&" and every "&" of it doubled.
std::string title_with_mnemonic(BoxObject* box) {
    const char* title = xi_box_title(box);
    if (title == nullptr) return {};
    const int mnemonic = xi_box_mnemonic_position(box);
    std::string out;
    for (int i = 0; title[i] != '\0'; ++i) {
        // The mnemonic position counts from 1, and 0 marks nothing. "R&D" with position 3 becomes
        // "R&&&D": the doubled "&" prints as one, and the last one underlines the D.
        if (i == mnemonic - 1) out += '&';
        if (title[i] == '&') out += '&';
        out += title[i];
    }
    return out;
}

void paint_box(MwGraphNode* node, HDC dc) {
    HBRUSH brush = mw_brush_acquire(node->fill);
    // The hollow stock brush stands in when none could be acquired, so the box still gets its
    // border but no fill.
    HGDIOBJ old_brush = SelectObject(dc, brush != nullptr ? brush : GetStockObject(HOLLOW_BRUSH));
    HFONT font = node->font != nullptr ? node->font : graph_form_font(node->form);
    HGDIOBJ old_font = SelectObject(dc, font);
    const COLORREF old_text = SetTextColor(dc, node->pen.lopnColor);
    const COLORREF old_back = SetBkColor(dc, fill_color(node));
    RECT r = graph_client_rect(node);
    const RECT full = r;
    PiGraph* graph = graph_of(node);
    const bool titled = has_title(node);
    const int line = line_height_of(font);
    // The border starts half a line lower, so that its top edge runs through the middle of the
    // title. With a line height of 16 and a top of 100, the title takes 100 to 116 and the edge
    // lies at 108.
    if (titled) r.top += line / 2;
    const bool three_d = drawn_3d(node);
    RECT drawn = r;
    // Keeps the fill one pixel inside, clear of the outermost pixels where the 3-D edge is drawn.
    if (three_d) InflateRect(&drawn, -1, -1);
    Rectangle(dc, drawn.left, drawn.top, drawn.right, drawn.bottom);
    if (three_d) {
        const int style = border_style_of(node);
        // Styles 13 and 25 put the highlight first and the shadow second, style 26 swaps the two,
        // and the remaining edge styles 11 and 12 get an etched line one pixel further in.
        if (style == 13 || style == 25) {
            mw3d_edge(dc, r, MW3D_HIGHLIGHT, MW3D_SHADOW, MW3D_TOP_BOTTOM | MW3D_LEFT_RIGHT);
        } else if (style == 26) {
            mw3d_edge(dc, r, MW3D_SHADOW, MW3D_HIGHLIGHT, MW3D_TOP_BOTTOM | MW3D_LEFT_RIGHT);
        } else {
            RECT etched = r;
            InflateRect(&etched, -1, -1);
            mw3d_etched(dc, etched, MW3D_TOP_BOTTOM | MW3D_LEFT_RIGHT);
        }
    }
    if (titled) {
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        const int cw = tm.tmAveCharWidth;
        // The title keeps one average character's width free at both ends, and a box lower than a
        // text line cuts it off at its own height.
        RECT text{full.left + cw, full.top, full.right - cw, full.top + std::min(line, full.bottom - full.top)};
        BoxObject* box = pi_graph_object(graph);
        UINT format = DT_SINGLELINE | DT_TOP;
        switch (xi_box_title_justify(box)) {
            case 1: format |= DT_LEFT; break;
            case 2: format |= DT_RIGHT; break;
            default: format |= DT_CENTER; break;
        }
        const std::string title = title_with_mnemonic(box);
        // Opaque text paints its background too, which wipes out the piece of border that runs
        // behind the title.
        const int old_mode = SetBkMode(dc, OPAQUE);
        DrawTextA(dc, title.c_str(), static_cast<int>(title.size()), &text, format);
        SetBkMode(dc, old_mode);
    }
    SetBkColor(dc, old_back);
    SetTextColor(dc, old_text);
    SelectObject(dc, old_font);
    // The brush has to leave the device context before it is released below; a GDI object must not
    // be deleted while it is selected.
    SelectObject(dc, old_brush);
    if (brush != nullptr) mw_brush_release(node->fill);
}

void paint_node(MwGraphNode* node, HDC dc) {
    const int type = type_of(node);
    if (graph_is_frame(node)) {
        PiArray* owner = pi_frame_owner(static_cast<PiFrameBox*>(node->object));
        // A frame box has no hidden state of its own here; it follows the first display of the
        // array that owns it.
        if (owner == nullptr || owner->displays == nullptr || pi_display_is_hidden(&owner->displays[0]) != 0) return;
    } else {
        if (pi_graph_is_hidden(graph_of(node)) != 0) return;
        // These have windows of their own that do their painting, so there is nothing to draw on
        // the form.
        if (type == PI_GRAPH_GRID || type == PI_GRAPH_TAB_DECK) return;
        if (type == PI_GRAPH_CHART) {
            pi_chart_refresh(graph_of(node));
            return;
        }
    }
    HPEN pen = CreatePen(static_cast<int>(node->pen.lopnStyle), node->pen.lopnWidth.x, node->pen.lopnColor);
    HGDIOBJ old_pen = SelectObject(dc, pen);
    const int old_rop = SetROP2(dc, node->rop);
    if (type == PI_GRAPH_HLINE || type == PI_GRAPH_VLINE) {
        const RECT r = graph_client_rect(node);
        if (drawn_3d(node)) {
            mw3d_etched(dc, r, type == PI_GRAPH_HLINE ? MW3D_TOP_BOTTOM : MW3D_LEFT_RIGHT);
        } else {
            MoveToEx(dc, r.left, r.top, nullptr);
            // The stored thickness is 0, so start and end share one coordinate and the line is
            // straight. LineTo leaves out the end point: x 10 with width 100 covers pixels 10 to
            // 109.
            LineTo(dc, r.right, r.bottom);
        }
    } else {
        paint_box(node, dc);
    }
    SetROP2(dc, old_rop);
    // The old pen goes back first, since a pen cannot be deleted properly while it is selected.
    SelectObject(dc, old_pen);
    DeleteObject(pen);
    // Sent once the drawing is finished, and just for what was drawn here; hidden nodes, grids,
    // decks and charts have returned earlier.
    pi_driver_call(PI_NOTE_GRAPH_DRAWN, static_cast<int>(reinterpret_cast<intptr_t>(dc)), node);
}

// The tab card the node's object lies on, null when none.
void* card_of(const MwGraphNode* node) {
    if (graph_is_frame(node)) {
        PiArray* owner = pi_frame_owner(static_cast<const PiFrameBox*>(node->object));
        return owner != nullptr && owner->field != nullptr ? tab_object_card(&owner->field->header) : nullptr;
    }
    BoxObject* box = pi_graph_object(graph_of(node));
    return box != nullptr ? tab_object_card(&box->header) : nullptr;
}

}  // namespace

int mw_pen_style_for(int border_style, int three_d) { return pen_style_for(border_style, three_d != 0); }

// Null for a null graph as well as for one without a node, so the entry points below need a single
// test.
MwGraphNode* mw_graph_node(const PiGraph* graph) { return graph != nullptr ? node_of_graph(graph) : nullptr; }

HWND mw_graph_node_window(const MwGraphNode* node) { return node != nullptr ? node_window(node) : nullptr; }

int mw_graph_create(int, PiGraph* graph) {
    if (graph == nullptr) return -1;
    MwFormRecord* form = mw_form_record(pi_graph_form(graph));
    if (form == nullptr) return -1;
    MwGraphNode* node = node_new(pi_graph_border_style(graph), graph, form, nullptr, false);
    if (node == nullptr) return -1;
    graph_colors_read(node);
    graph_font_read(node);
    // From here on mw_graph_node finds the node. A grid, chart or deck still has no window;
    // mw_graph_show makes it.
    pi_object_set_driver_data(graph, node);
    return 0;
}

int mw_graph_show(int type, PiGraph* graph) {
    MwGraphNode* node = mw_graph_node(graph);
    if (node == nullptr) return -2;
    switch (type) {
        case PI_GRAPH_GRID:
            return wc_grid_create(graph);
        case PI_GRAPH_CHART:
            return mw_chart_create(graph);
        case PI_GRAPH_TAB_DECK:
            // The deck's tab control is made when the deck is first shown.
            pi_graph_mark_changed(pi_graph_object(graph), static_cast<int>(PI_GRAPH_CHANGE_RESTACK));
            return node->tab_window != nullptr ? 0 : wc_tab_create(pi_graph_object(graph));
        default:
            invalidate(type, node);
            return 0;
    }
}

int mw_graph_destroy(int all, PiGraph* graph) {
    MwGraphNode* node = mw_graph_node(graph);
    // With all set, every node of the form goes, not just this graph's. If the graph has no node,
    // the form is found through the graph itself.
    if (all != 0) {
        MwFormRecord* form = node != nullptr ? node->form : mw_form_record(pi_graph_form(graph));
        destroy_all(form);
        return 0;
    }
    if (node == nullptr) return 0;
    node_colors_free(node);
    node_font_free(node);
    node_window_destroy(node);
    node_unlink(node);
    // The node is out of the list but still whole. This must come before node_detach and the free,
    // because the area is worked out from the node's form, object and rectangle.
    invalidate(type_of(node), node);
    node_detach(node);
    graph_node_free(node);
    return 0;
}

int mw_graph_border_width(int, PiGraph* graph) {
    MwGraphNode* node = mw_graph_node(graph);
    if (node == nullptr) return -2;
    const int type = type_of(node);
    // Only lines report a width: 2 pixels for the etched 3-D line, 1 for a flat one. Other types
    // answer 0.
    if (type != PI_GRAPH_HLINE && type != PI_GRAPH_VLINE) return 0;
    return drawn_3d(node) ? 2 : 1;
}

int mw_graph_move(int type, PiRectRecord* request) {
    if (request == nullptr) return -2;
    MwGraphNode* node = mw_graph_node(static_cast<PiGraph*>(request->object));
    if (node == nullptr) return -2;
    // A chart's window moves with the chart module.
    if (type == PI_GRAPH_CHART) return mw_chart_move(request);
    place(node, request->x, request->y, request->width, request->height, type);
    return 0;
}

int mw_graph_update(int, PiGraph* graph) {
    MwGraphNode* node = mw_graph_node(graph);
    if (node == nullptr) return -2;
    const int type = type_of(node);
    if (pi_graph_change_pending(graph, PI_GRAPH_CHANGE_COLOURS) != 0) {
        // The old colours are released before the new ones replace them in the node; in the other
        // order the palette would lose track of them.
        node_colors_free(node);
        graph_colors_read(node);
        invalidate(type, node);
        if (node->grid_window != nullptr) {
            GRIDTBLSetOutsideColor(node->grid_window, fill_color(node));
            const COLORREF lines = wc_palette_color(node->pen.lopnColor);
            GRIDTBLSetGridColor(node->grid_window, lines, lines);
        }
    }
    if (pi_graph_change_pending(graph, PI_GRAPH_CHANGE_BORDER) != 0) {
        // Recomputed in full, since a new style can switch between pen and 3-D edges.
        node->pen.lopnStyle = static_cast<UINT>(pen_style_for(border_style_of(node), drawn_3d(node)));
        invalidate(type, node);
    }
    const uint32_t geometry = PI_GRAPH_CHANGE_GEOMETRY_4 | PI_GRAPH_CHANGE_GEOMETRY_8 | PI_GRAPH_CHANGE_VISIBILITY |
                              PI_GRAPH_CHANGE_GEOMETRY_20;
    bool any = false;
    // Asks for the bits 0x4, 0x8, 0x10 and 0x20 one at a time. Once one is pending, the "||" skips
    // the remaining calls.
    for (uint32_t bit = 0x4; bit <= 0x20; bit <<= 1) any = any || pi_graph_change_pending(graph, bit & geometry) != 0;
    if (any) {
        invalidate(type, node);
        if (pi_graph_change_pending(graph, PI_GRAPH_CHANGE_VISIBILITY) != 0 && node_window(node) != nullptr) {
            // A deck shown or hidden: the screen's decks and their cards'
            // members are laid out again first.
            if (type == PI_GRAPH_TAB_DECK) wc_form_widgets_zorder(pi_form_screen(pi_graph_form(graph)));
            ShowWindow(node_window(node), pi_graph_is_hidden(graph) != 0 ? SW_HIDE : SW_SHOW);
            mw_caret_focus_return(node_window(node));
        }
    }
    // A tab card's members changed: the deck's windows are stacked again.
    if (pi_graph_change_pending(graph, PI_GRAPH_CHANGE_RESTACK) != 0 && node->tab_window != nullptr)
        wc_widget_stack_after(obj_header(pi_graph_object(graph)), node->tab_window, nullptr);
    if (type == PI_GRAPH_GRID) {
        // A grid's rows, fixed columns and fit follow the presentation layer.
        if ((graph->pending & (0x40 | 0x100)) != 0) wc_grid_rows_fit(node);
        if ((graph->pending & (0x80 | 0x200)) != 0) wc_grid_frozen_set(node);
        if ((graph->pending & 0x2000) != 0) wc_grid_refit(node);
    }
    return 0;
}

int mw_graph_geometry(int, PiGraphExtents* request) {
    if (request == nullptr) return -2;
    MwGraphNode* node = mw_graph_node(request->graph);
    if (node == nullptr) return -2;
    const int type = type_of(node);
    int width = node->width;
    int height = node->height;
    // A grid that has not been given a size yet is measured from its window instead.
    if (type == PI_GRAPH_GRID && (width == 0 || height == 0) && node->grid_window != nullptr) {
        RECT w{};
        GetWindowRect(node->grid_window, &w);
        width = w.right - w.left;
        height = w.bottom - w.top;
    }
    request->x = static_cast<int16_t>(node->x);
    request->y = static_cast<int16_t>(node->y);
    request->width = static_cast<int16_t>(width);
    request->height = static_cast<int16_t>(height);
    int top = 0, bottom = 0, left = 0, right = 0;
    if (type == PI_GRAPH_BOX || type == PI_GRAPH_LAYOUT || type == PI_GRAPH_GRID || type == PI_GRAPH_TAB_DECK) {
        top = bottom = left = right = 1;
    }
    // The title needs a full text line at the top. With a line height of 16, a titled box has
    // insets of 16 at the top and 1 elsewhere; the 3-D look below makes that 17 and 2.
    if ((type == PI_GRAPH_BOX || type == PI_GRAPH_GRID || type == PI_GRAPH_TAB_DECK) && has_title(node)) {
        top = form_line_height(node->form);
    }
    if (drawn_3d(node)) {
        ++top;
        ++bottom;
        ++left;
        ++right;
    }
    if (type == PI_GRAPH_TAB_DECK && node->tab_window != nullptr) {
        // A deck's members lie inside its display area: below the tabs and
        // within the frame the tab control draws.
        RECT outer{};
        GetWindowRect(node->tab_window, &outer);
        RECT display = outer;
        // With FALSE the message turns the control's window rectangle into its display area. If
        // the window starts at 100 and the display area at 124, the top inset is 24; the four
        // results replace the insets worked out above.
        SendMessageA(node->tab_window, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
        top = display.top - outer.top;
        bottom = outer.bottom - display.bottom;
        left = display.left - outer.left;
        right = outer.right - display.right;
    }
    request->inset_top = static_cast<int16_t>(top);
    request->inset_bottom = static_cast<int16_t>(bottom);
    request->inset_left = static_cast<int16_t>(left);
    request->inset_right = static_cast<int16_t>(right);
    return 0;
}

int mw_graph_charts_mark(void* screen) {
    auto* s = static_cast<ScreenRecord*>(screen);
    if (s == nullptr) return 0;
    for (BoxObject* box = xi_screen_first_box(s); box != nullptr; box = xi_box_next(box)) {
        // Not every box carries a graph, hence the null test before its type is read.
        PiGraph* graph = pi_graph_of(box);
        if (graph != nullptr && pi_graph_type(graph) == PI_GRAPH_CHART) pi_chart_mark_redraw(graph);
    }
    return 0;
}

int mw_frame_create(int, PiFrameBox* frame) {
    if (frame == nullptr) return -1;
    PiArray* owner = pi_frame_owner(frame);
    MwFormRecord* form = mw_form_record(pi_form_of(1, owner));
    if (form == nullptr) return -1;
    auto* array = static_cast<MwArrayRecord*>(pi_object_driver_data(owner));
    MwGraphNode* node = node_new(pi_frame_style(frame), frame, form, array, true);
    if (node == nullptr) return -1;
    const char* caption = nullptr;
    int has_caption = 0;
    pi_frame_caption(frame, &caption, &has_caption);
    // One string serves as both pen and fill name. It is copied twice because names_free frees the
    // two separately.
    node->pen_name = text_copy(has_caption != 0 ? caption : nullptr);
    node->fill_name = text_copy(has_caption != 0 ? caption : nullptr);
    // The colour flags are still 0 from node_new, so a name that does not resolve gets no system
    // colour and the frame is drawn by inverting the screen.
    node_colors(node, nullptr);
    pi_frame_set_node(frame, node);
    return 0;
}

int mw_frame_destroy(int, PiFrameBox* frame) {
    auto* node = static_cast<MwGraphNode*>(frame != nullptr ? pi_frame_node(frame) : nullptr);
    if (node == nullptr) return 0;
    node_colors_free(node);
    node_font_free(node);
    node_unlink(node);
    // The same order as in mw_graph_destroy: out of the list, then invalidated while the object is
    // still attached, then detached and freed.
    invalidate(MW_FRAME_BOX_TYPE, node);
    pi_driver_call(PI_NOTE_NODE_DESTROY, 0, node);
    node_detach(node);
    graph_node_free(node);
    return 0;
}

int mw_frame_move(int, PiRectRecord* request) {
    if (request == nullptr) return -2;
    auto* node = static_cast<MwGraphNode*>(pi_frame_node(static_cast<PiFrameBox*>(request->object)));
    if (node == nullptr) return -2;
    place(node, request->x, request->y, request->width, request->height, MW_FRAME_BOX_TYPE);
    return 0;
}

int mw_graph_colors_get(MwGraphColoursRequest* request) {
    if (request == nullptr) return -2;
    // Only a box object carries a graph; another object's extension record
    // of the same code is no graph.
    const auto* header = static_cast<const ScreenObject*>(request->box);
    // An object that is not a box answers -14, whereas a box without a graph node answers -2.
    if (header == nullptr || header->kind != OBJ_KIND_BOX) return -14;
    MwGraphNode* node = mw_graph_node(pi_graph_of(static_cast<BoxObject*>(request->box)));
    if (node == nullptr) return -2;
    auto channels = [](COLORREF colour, uint16_t out[3]) {
        // Resolved first, because the red, green and blue bytes of a palette index are not a
        // colour.
        if (mw_is_palette_index(colour)) colour = wc_palette_color(colour);
        // Widens 8 bits to 16 by shifting: 128 becomes 32768 and 255 becomes 65280, not 65535.
        out[0] = static_cast<uint16_t>(GetRValue(colour) << 8);
        out[1] = static_cast<uint16_t>(GetGValue(colour) << 8);
        out[2] = static_cast<uint16_t>(GetBValue(colour) << 8);
    };
    channels(node->pen.lopnColor, request->pen);
    // A hollow node has fill colour 0, so it reports 0, 0, 0 just as a black fill does.
    channels(node->fill.lbColor, request->fill);
    return 0;
}

void mw_graph_paint_card(MwFormRecord* form, void* card, HDC dc) {
    if (form == nullptr) return;
    for (auto* node = static_cast<MwGraphNode*>(form->graphics); node != nullptr; node = node->next) {
        // A null card picks the nodes that lie on no card, so the form's own graphics and those of
        // a card are painted in separate calls.
        if (card_of(node) == card) paint_node(node, dc);
    }
}

// Afterwards the form's list is empty and the objects no longer point to nodes. The form is not
// invalidated, and a null form is ignored.
void mw_graph_destroy_all(MwFormRecord* form) { destroy_all(form); }
