// The viewer's GUI drawing: one metafile page as labels and boxes of the
// viewer screen, placed in display pixels and scaled to the window.
//
// The page is fitted into the window's client area (less 20 pixels each way)
// by the smaller of its two zoom factors and centred in the other direction,
// or shown at actual size (drawing mode 4). Its outline is four rules. Texts
// become labels at exact fractional cell positions (the pixel position over
// the cell size) with the run's font, its size following the zoom; rules and
// boxes become copies of the template boxes of the screen "dodivatp", which
// the drawing opens once when it begins and keeps off the window stack until
// it ends; a picture becomes a label naming it. The page's origin is its printable
// area's top left in the window.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/colorfile.h"
#include "foundation/executive.h"
#include "mswin/mwfonts.h"
#include "pi/pihooks.h"
#include "pi/xiscreen.h"
#include "props/objhdr.h"
#include "props/objid.h"
#include "props/propapi.h"
#include "report/rwfiles.h"
#include "report/rwgui.h"
#include "report/rwmetafile.h"
#include "report/rwpage.h"
#include "report/rwpicture.h"
#include "report/rwservice.h"
#include "report/rwviewer.h"
#include "rwwin/rwwin.h"
#include "rwwin/rwwingraph.h"
#include "screens/fonts.h"
#include "screens/screenrec.h"
#include "screens/scropen.h"
#include "screens/widgetnew.h"
#include "sm_display.h"
#include "sm_picoords.h"
#include "sm_window.h"

namespace {

constexpr int kRegistryInternal = 2;
constexpr uint32_t kTextAttribute = 1792;   // B_WHITE
constexpr int kFrameSpace = 20;             // pixels left free around a fitted page
// Properties set on the page's labels and boxes.
constexpr int kPropFontName = 25;
constexpr int kPropPointSize = 26;
constexpr int kPropBold = 27;
constexpr int kPropItalic = 28;
constexpr int kPropUnderlined = 29;
constexpr int kPropGuiHeight = 3085;
constexpr int kPropGuiWidth = 3086;
constexpr int kPropGuiStartColumn = 3087;
constexpr int kPropGuiStartRow = 3088;
constexpr int kPropGuiEndRow = 3109;
constexpr int kPropGuiEndColumn = 3110;
constexpr int kPropActivePixmap = 3100;
constexpr int kPropLabel = 303;
// The template boxes of "dodivatp": a chart, a box, a horizontal and a
// vertical rule.
constexpr const char* kTemplateNames[] = {"chart_template", "box_template", "hline_template", "vline_template"};
enum { kChartTemplate, kBoxTemplate, kHlineTemplate, kVlineTemplate, kTemplateCount };

struct GuiDrawState {
    std::vector<std::string> temporary;   // files made for the page on show
    TextPlacer placer;
};

// The drawing's globals: scales in pixels per twip, the cell size and the
// printable area's origin in pixels, the drawing mode.
struct GuiDraw {
    double base_x = 96 / 1440.0, base_y = 96 / 1440.0;
    double scale_x = 96 / 1440.0, scale_y = 96 / 1440.0;
    double cell_width = 8, cell_height = 16;
    double origin_x = 0, origin_y = 0;
    int mode = RW_DRAW_ZOOM_FULL;
    ScreenRecord* screen = nullptr;
    GuiDrawState* state = nullptr;
    // The templates screen, off the window stack from begin to end; null when
    // it did not open (then there are no templates until the next begin).
    ScreenRecord* templates = nullptr;
    BoxObject* template_boxes[kTemplateCount] = {};
};
GuiDraw g;

void set_number(void* object, int property, double value) {
    const ObjectId id = pr_id_of(kRegistryInternal, obj_header(object)->kind, object);
    if (id > 0) pr_set_dbl(kRegistryInternal, id, 0, property, 0, value);
}
void set_text(void* object, int property, const char* text) {
    const ObjectId id = pr_id_of(kRegistryInternal, obj_header(object)->kind, object);
    if (id > 0) pr_set_str(kRegistryInternal, id, 0, property, 0, text);
}

void set_flag(void* object, int property) {
    const ObjectId id = pr_id_of(kRegistryInternal, obj_header(object)->kind, object);
    if (id > 0) pr_set_int(kRegistryInternal, id, 0, property, 0, 1);
}

// Opens the templates screen at the current field, without entry and exit
// processing, finds its template boxes and takes it off the window stack, so
// the viewer screen is the top again.
void templates_release();
void templates_load() {
    templates_release();
    const int internal = scr_open_internal_set(1);
    const int opened = sm_r_at_cur("dodivatp");
    scr_open_internal_set(internal);
    if (opened != 0) return;
    g.templates = scr_current();
    for (int k = 0; k < kTemplateCount; ++k) g.template_boxes[k] = scr_box_by_name(kTemplateNames[k], g.templates);
    rw_screen_pop();
}

// Puts the templates screen back on top and closes it.
void templates_release() {
    if (g.templates == nullptr) return;
    rw_screen_push(g.templates);
    sm_close_window();
    g.templates = nullptr;
    for (BoxObject*& box : g.template_boxes) box = nullptr;
}

void files_delete(GuiDrawState* state) {
    for (const std::string& name : state->temporary) std::remove(name.c_str());
    state->temporary.clear();
}

// A copy of a template box at the pixel rectangle, in exact fractions of
// cells (the chart template for a chart); nothing without the template.
BoxObject* draw_frame(double x, double y, double width, double height, bool chart = false) {
    const int which = chart                       ? kChartTemplate
                      : width > 0 && height > 0 ? kBoxTemplate
                      : width > 0               ? kHlineTemplate
                                                : kVlineTemplate;
    BoxObject* source = g.template_boxes[which];
    BoxObject* copy = source != nullptr ? scr_box_copy(g.screen, source) : nullptr;
    if (copy == nullptr) return nullptr;
    const double column = x / g.cell_width, row = y / g.cell_height;
    set_number(copy, kPropGuiStartColumn, column);
    set_number(copy, kPropGuiStartRow, row);
    set_number(copy, kPropGuiEndColumn, width > 0 ? (x + width) / g.cell_width : column);
    set_number(copy, kPropGuiEndRow, height > 0 ? (y + height) / g.cell_height : row);
    return copy;
}

int draw_rule(int x, int y, int length, int horizontal, void*) {
    const double px = x * g.scale_x + g.origin_x, py = y * g.scale_y + g.origin_y;
    if (horizontal)
        draw_frame(px, py, length * g.scale_x, 0);
    else
        draw_frame(px, py, 0, length * g.scale_y);
    return 0;
}

// A label at a pixel position, placed in exact fractions of cells.
TextArea* label_at(double x, double y, const char* text) {
    const int line = static_cast<int>(y / g.cell_height);
    const int column = static_cast<int>(x / g.cell_width);
    const int length = std::max(1, static_cast<int>(std::strlen(text)));
    TextArea* area = scr_text_area_create(g.screen, line, column, length, kTextAttribute, text);
    if (area == nullptr) return nullptr;
    set_number(area, kPropGuiStartColumn, x / g.cell_width);
    set_number(area, kPropGuiStartRow, y / g.cell_height);
    return area;
}

// The Windows font text ("face-points-bold-italic-underline") of a run: its
// face, or the Windows family's default face without one; its size in twips,
// where a size of 0 takes the face's default size times the zoom; its style
// bits.
std::string font_text(const char* face, int size, int flags) {
    const int descriptor = font_desc_new();
    if (face != nullptr && *face != '\0') font_desc_set(descriptor, FONT_NAME, 0, face);
    font_match_entry(descriptor, FONT_FAMILY_WINDOWS);
    const char* name = nullptr;
    int default_tenths = 0;
    font_desc_get(descriptor, FONT_NAME, nullptr, &name);
    font_desc_get(descriptor, FONT_SIZE, &default_tenths, nullptr);
    MwFontName parts;
    parts.face = name != nullptr ? name : "";
    font_desc_free(descriptor);
    // The size in tenths of a point is half the size in twips.
    parts.size = size > 0 ? size / 2
                          : static_cast<int>((default_tenths > 0 ? default_tenths : 100) * g.scale_y / g.base_y);
    parts.bold = (flags & 3) == 1;
    parts.italic = ((flags >> 2) & 3) == 1;
    parts.underline = ((flags >> 4) & 3) == 1;
    return mw_font_name_make(parts);
}

// The font of a run on a label. The driver makes a label's font from the
// device name it is given, so the label's font name is the run's whole font
// text (no face of the family has that name, so it passes to the device as
// it is); the point size and styles are set as well.
void font_apply(void* object, const char* face, int size, int flags) {
    const std::string text = font_text(face, size, flags);
    set_text(object, kPropFontName, text.c_str());
    const MwFontName parts = mw_font_name_split(text.c_str());
    char points[32];
    std::snprintf(points, sizeof points, "%.1f", parts.size / 10.0);
    set_text(object, kPropPointSize, points);
    if (parts.bold) set_flag(object, kPropBold);
    if (parts.italic) set_flag(object, kPropItalic);
    if (parts.underline) set_flag(object, kPropUnderlined);
}

bool presentation_answers(int op, int answer) {
    ControlHook control = xi_control_hook();
    return control != nullptr && control(op, 0, nullptr) == answer;
}

// The run's width in twips: the GUI hook's text extent in its font, or the
// text's length in cells.
int run_width(const TextRun* run, int length) {
    if (rw_gui_hook() == nullptr || run->text == nullptr)
        return static_cast<int>(length * g.cell_width / g.scale_x);
    const int descriptor = font_desc_new();
    font_desc_set(descriptor, FONT_DEVICE, 0, font_text(run->font_name, run->size, run->flags).c_str());
    RwGuiTextExtent extent{run->text, length, 0, 0};
    rw_gui_call(RW_GUI_TEXT_EXTENT, descriptor, &extent);
    font_desc_free(descriptor);
    return extent.width;
}

// A placed run: its label, and a rule below it when it is underlined and the
// presentation layer draws underlines apart (it answers 2 to 4613).
int placed_run(int x, int y, const char* text, const char* font, int size, int flags, void*) {
    const double px = x * g.base_x + g.origin_x, py = y * g.base_y + g.origin_y;
    TextArea* area = label_at(px, py, text);
    if (area == nullptr) return 0;
    font_apply(area, font, size, flags);
    if (((flags >> 4) & 3) == 1 && presentation_answers(PI_CTL_DRIVER_KIND, 2)) {
        TextRun run{const_cast<char*>(text), const_cast<char*>(font), flags, size};
        const double width = run_width(&run, static_cast<int>(std::strlen(text))) * g.base_x;
        draw_frame(px, py + size * g.base_y + 2, width, 0);
    }
    return 0;
}

void draw_text(MetafileItem* record) {
    OutputItem item = record->item;
    auto* run = static_cast<TextRun*>(item.payload);
    if (run == nullptr) return;
    int band = record->band;
    TextRun scaled = *run;
    if (g.mode != RW_DRAW_ACTUAL) {
        // The item's y and height count in lines of its vertical scale, and
        // y carries its row in the area above its offset in the band (y mod
        // 100): zooming the scale zooms them, and y itself stays.
        const double zx = g.scale_x / g.base_x, zy = g.scale_y / g.base_y;
        item.x = static_cast<int>(item.x * zx);
        item.width = static_cast<int>(item.width * zx);
        item.vscale = static_cast<int>(item.vscale * zy);
        band = static_cast<int>(band * zy);
        scaled.size = static_cast<int>(run->size * zy);
    }
    item.payload = &scaled;
    const int length = item.length > 0 ? item.length : static_cast<int>(std::strlen(run->text != nullptr ? run->text : ""));
    rw_text_place(&item, &g.state->placer, band, run_width(&scaled, length), placed_run, nullptr);
}

void draw_picture(MetafileItem* record) {
    const OutputItem& item = record->item;
    const auto* picture = static_cast<const RwPicturePayload*>(item.payload);
    const RwRect r = rw_item_rect(&item);
    const double x = r.x * g.scale_x + g.origin_x, y = (record->band + r.y) * g.scale_y + g.origin_y;
    const double width = r.width * g.scale_x, height = r.height * g.scale_y;
    TextArea* area = label_at(x, y, picture != nullptr && picture->name != nullptr ? picture->name : "");
    if (area == nullptr) return;
    // The GUI hook sees the picture's rectangle first; on 0 (or without a
    // hook) the label takes the rectangle's size.
    RwGuiPictureArea rect{static_cast<int>(x), static_cast<int>(y), static_cast<int>(width), static_cast<int>(height),
                          picture != nullptr ? picture->picture : nullptr};
    if (rw_gui_call(RW_GUI_PICTURE_AREA, 0, &rect) == 0) {
        set_number(area, kPropGuiHeight, height / g.cell_height);
        set_number(area, kPropGuiWidth, width / g.cell_width);
    }
    if (picture == nullptr || picture->picture == nullptr) return;
    // The label shows the picture from a temporary bitmap file, deleted with
    // the page.
    char* file = rw_temp_create(".bmp");
    if (file == nullptr) return;
    if (picture_write_bmp(picture->picture, file) == 0) {
        g.state->temporary.emplace_back(file);
        set_text(area, kPropActivePixmap, file);
        set_text(area, kPropLabel, file);
    } else {
        std::remove(file);
    }
    rw_free(file);
}

int page_callback(int tag, void* record, void*) {
    auto* item = static_cast<MetafileItem*>(record);
    switch (tag) {
        case RW_MF_TEXT: draw_text(item); break;
        case RW_MF_END_BAND: rw_text_place(nullptr, &g.state->placer, 0, 0, placed_run, nullptr); break;
        case RW_MF_BOX:
            rw_text_place(nullptr, &g.state->placer, 0, 0, placed_run, nullptr);
            rw_box_segments(&item->item, item->band, draw_rule, nullptr);
            break;
        case RW_MF_PICTURE: draw_picture(item); break;
        case RW_MF_GRAPH:
            rw_win_view_graph(*item, {g.scale_x, g.scale_y, g.origin_x, g.origin_y}, &g.state->temporary,
                              [](double x, double y, double width, double height) {
                                  return draw_frame(x, y, width, height, true);
                              });
            break;
        default: break;
    }
    return 0;
}

// The client size of the viewer's window from the presentation layer; false
// without a window.
bool client_size(int* width, int* height) {
    ControlHook control = xi_control_hook();
    if (control == nullptr || g.screen == nullptr) return false;
    ExecWindowState geometry;
    geometry.screen = g.screen;
    if (control(PI_CTL_VIEWPORT_GET, 0, &geometry) != 0) {
        sm_flush();
        geometry = ExecWindowState{};
        geometry.screen = g.screen;
        if (control(PI_CTL_VIEWPORT_GET, 0, &geometry) != 0) return false;
    }
    *width = static_cast<int>(geometry.words[2]);
    *height = static_cast<int>(geometry.words[3]);
    return true;
}

void draw_page(GuiDrawState* state, MetafileReader* reader) {
    g.screen = scr_current();
    if (g.screen == nullptr || reader == nullptr) return;
    g.state = state;
    files_delete(state);
    while (g.screen->texts != nullptr) scr_text_area_delete(g.screen->texts);
    while (g.screen->boxes != nullptr) scr_box_delete(g.screen->boxes);
    const int width = metafile_page_info(reader, 3), height = metafile_page_info(reader, 4);
    const int left = metafile_page_info(reader, 5), top = metafile_page_info(reader, 6);
    if (width <= 0 || height <= 0) return;
    g.origin_x = g.cell_width;
    g.origin_y = g.cell_height;
    double factor = 1;
    int client_width = 0, client_height = 0;
    if (g.mode != RW_DRAW_ACTUAL && client_size(&client_width, &client_height)) {
        client_width = std::max(1, client_width - kFrameSpace);
        client_height = std::max(1, client_height - kFrameSpace);
        const double fx = client_width / (width * g.base_x), fy = client_height / (height * g.base_y);
        factor = std::min(fx, fy);
        if (fy < fx)
            g.origin_x = (client_width - factor * width * g.base_x) / 2;
        else
            g.origin_y = (client_height - factor * height * g.base_y) / 2;
    }
    g.scale_x = g.base_x * factor;
    g.scale_y = g.base_y * factor;
    // The page's outline: four rules at the origin, as wide and as high as
    // the page is shown.
    const double page_width = width * g.scale_x, page_height = height * g.scale_y;
    draw_frame(g.origin_x, g.origin_y, page_width, 0);
    draw_frame(g.origin_x, g.origin_y + page_height, page_width, 0);
    draw_frame(g.origin_x, g.origin_y, 0, page_height);
    draw_frame(g.origin_x + page_width, g.origin_y, 0, page_height);
    g.origin_x += left * g.scale_x;
    g.origin_y += top * g.scale_y;
    rw_text_placer_reset(&state->placer);
    metafile_play_page(reader, page_callback, nullptr);
    rw_text_place(nullptr, &state->placer, 0, 0, placed_run, nullptr);
    rw_text_placer_reset(&state->placer);
}

void draw_begin(void** state) {
    if (rw_gui_hook() != nullptr) {
        rw_gui_call(RW_GUI_SCALE_X, 0, &g.base_x);
        rw_gui_call(RW_GUI_SCALE_Y, 0, &g.base_y);
    }
    g.scale_x = g.base_x;
    g.scale_y = g.base_y;
    sm_flush();
    int x = 0, y = 0;
    if (sm_translatecoords(1, 1, &x, &y) == 0 && x > 0 && y > 0) {
        g.cell_width = x;
        g.cell_height = y;
    }
    // The page is placed in pixels: the viewer screen is laid out in them, so
    // the GUI size the viewer gives it becomes its window's size.
    xi_screen_mark_positioned(scr_current());
    *state = new GuiDrawState;
    templates_load();
}

}  // namespace

int rw_view_gui_draw(int op, MetafileReader* reader, void** state) {
    if (state == nullptr) return 0;
    auto* s = static_cast<GuiDrawState*>(*state);
    switch (op) {
        case RW_DRAW_BEGIN: draw_begin(state); return 0;
        case RW_DRAW_PAGE:
            if (s != nullptr) draw_page(s, reader);
            return 0;
        case RW_DRAW_END:
            if (s != nullptr) files_delete(s);
            delete s;
            *state = nullptr;
            g.state = nullptr;
            rw_gui_call(RW_GUI_DRAW_END, 0, nullptr);
            templates_release();
            return 0;
        case RW_DRAW_REST:
            if (s != nullptr) {
                g.state = s;
                metafile_play_rest(reader, page_callback, nullptr);
            }
            return 0;
        case RW_DRAW_ACTUAL:
        case RW_DRAW_ZOOM_FULL: g.mode = op; return 0;
        case RW_DRAW_IS_FULL: return g.mode == RW_DRAW_ZOOM_FULL ? 1 : 0;
        default: return 0;
    }
}
