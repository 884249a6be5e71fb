// The viewer's character drawing: one metafile page as display texts and
// boxes of the viewer screen, placed in character cells.
//
// A page is measured in the metafile's own cell (character width and line
// height in twips): its margins and size become columns and lines, and the
// viewer screen is sized to the page plus a cell on each side. Texts stand at
// their column and line; the pieces of boxes and rules become one-character
// texts of the video file's graphics string (a rule as many characters as it
// is long); pictures and charts are shown as the box "box_template" of the
// templates screen "dodivatp" at their cells. A hidden text (run flag bit 31)
// is not shown.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/video.h"
#include "report/rwmetafile.h"
#include "report/rwviewer.h"
#include "screens/screenrec.h"
#include "screens/scropen.h"
#include "screens/viewport.h"
#include "screens/widgetnew.h"
#include "sm_display.h"
#include "sm_window.h"

namespace {

// The page's size in cells at the start, before a page is drawn.
constexpr int kStartColumns = 80;
constexpr int kStartLines = 68;
constexpr int kScreenMax = 254;
// Display attribute of page texts: white on blue.
constexpr uint32_t kTextAttribute = 1793;
// The characters of the box pieces come from the video file's graphics
// string.
constexpr int kGraphicsString = VID_GRAPHICS;
constexpr int kRuleKind = 3;
constexpr int kTopRightKind = 6;
constexpr int kTopLeftKind = 7;
constexpr int kBottomRightKind = 8;
constexpr int kBottomLeftKind = 9;

struct CharDrawState {
    int columns = kStartColumns;
    int lines = kStartLines;
};

// The measures of the page being drawn.
struct PageCells {
    ScreenRecord* screen = nullptr;
    int char_width = 0;
    int line_height = 0;
    int left = 0;
    int top = 0;
    int columns = 0;
    int lines = 0;
};

// The graphics character at an index, with a plain fallback when the video
// file has no graphics string.
char graphics_char(int index) {
    const char* string = sm_pinquire(kGraphicsString);
    if (string != nullptr && static_cast<int>(std::strlen(string)) > index) return string[index];
    switch (index) {
        case 9: return '-';
        case 11: return '|';
        default: return '+';
    }
}

int piece_char_index(int kind) {
    switch (kind) {
        case kRuleKind: return 9;
        case kTopRightKind: return 10;
        case kTopLeftKind: return 8;
        case kBottomRightKind: return 15;
        case kBottomLeftKind: return 13;
        default: return 11;
    }
}

void clear_page(ScreenRecord* screen) {
    while (screen->texts != nullptr) scr_text_area_delete(screen->texts);
    while (screen->boxes != nullptr) scr_box_delete(screen->boxes);
}

int line_of(const PageCells& page, int band, int extra) { return band / page.line_height + page.top + extra; }

void draw_text(const PageCells& page, MetafileItem* record) {
    OutputItem& item = record->item;
    const auto* run = static_cast<const TextRun*>(item.payload);
    if (run == nullptr || (run->flags & RW_RUN_NO_DRAW) != 0) return;
    item.offset += 1;
    const int column = page.left + item.x / 100 + item.offset;
    if (column < 0 || column >= page.columns) return;
    std::string text = run->text != nullptr ? run->text : "";
    if (static_cast<int>(text.size()) > page.columns - column) text.resize(static_cast<size_t>(page.columns - column));
    const int line = line_of(page, record->band, 1);
    if (text.empty() || line < 0 || line >= kScreenMax) return;
    scr_text_area_create(page.screen, line, column, static_cast<int>(text.size()), kTextAttribute, text.c_str());
}

void draw_box(const PageCells& page, MetafileItem* record) {
    OutputItem& item = record->item;
    const auto* box = static_cast<const RwBox*>(item.payload);
    if (box == nullptr) return;
    item.offset += 1;
    const int column = item.x / 100 + item.offset + page.left;
    if (column < 0 || column >= page.columns) return;
    const int line = line_of(page, record->band, 1);
    if (line < 0 || line >= kScreenMax) return;
    int length = 1;
    if (box->kind == kRuleKind) length = std::max(item.width / 100, 1);
    length = std::min(length, page.columns - column);
    const std::string text(static_cast<size_t>(length), graphics_char(piece_char_index(box->kind)));
    scr_text_area_create(page.screen, line, column, length, kTextAttribute, text.c_str());
}

// A picture or chart: the template box at its cells.
void draw_frame(const PageCells& page, MetafileItem* record, int tag) {
    OutputItem& item = record->item;
    if (tag == RW_MF_GRAPH) {
        const auto* graph = static_cast<const RwGraphPayload*>(item.payload);
        if (graph != nullptr && graph->name != nullptr && *graph->name != '\0') std::remove(graph->name);
    }
    item.offset += 2;
    const int column = item.x / 100 + item.offset + page.left;
    const int line = line_of(page, record->band, 2);
    if (column < 0 || column >= page.columns || line < 0 || line >= page.lines + 2) return;
    const int width = std::min(std::max(item.width / 100, 1), page.columns - column);
    const int height = std::min(std::max(item.height / 100, 1), page.lines + 1 - line);
    if (height < 1) return;
    // The templates screen is the viewer's own: opened and closed without
    // entry and exit processing, so that neither the application nor the
    // viewer screen hears of it.
    const int internal = scr_open_internal_set(1);
    const int opened = sm_r_at_cur("dodivatp");
    scr_open_internal_set(internal);
    if (opened != 0) return;
    ScreenRecord* templates = scr_current();
    BoxObject* source = scr_box_by_name("box_template", templates);
    BoxObject* copy = source != nullptr ? scr_box_copy(page.screen, source) : nullptr;
    sm_close_window();
    if (copy == nullptr) return;
    scr_box_move(copy, line, column);
    scr_box_resize(copy, height + 1, width + 1);
}

struct DrawDatum {
    PageCells page;
};

int char_callback(int tag, void* record, void* data) {
    const PageCells& page = static_cast<DrawDatum*>(data)->page;
    auto* item = static_cast<MetafileItem*>(record);
    switch (tag) {
        case RW_MF_TEXT: draw_text(page, item); break;
        case RW_MF_BOX: draw_box(page, item); break;
        case RW_MF_PICTURE:
        case RW_MF_GRAPH: draw_frame(page, item, tag); break;
        default: break;
    }
    return 0;
}

// The page's measures in cells from the reader's current page; false when
// the page has no positive size.
bool measure(MetafileReader* reader, ScreenRecord* screen, PageCells* page) {
    page->screen = screen;
    page->char_width = metafile_page_info(reader, 7);
    page->line_height = metafile_page_info(reader, 8);
    if (page->char_width <= 0 || page->line_height <= 0) return false;
    page->left = metafile_page_info(reader, 5) / page->char_width;
    page->top = metafile_page_info(reader, 6) / page->line_height;
    page->columns = std::min(metafile_page_info(reader, 3) / page->char_width, kScreenMax - 2);
    page->lines = std::min(metafile_page_info(reader, 4) / page->line_height, kScreenMax - 2);
    return page->columns > 0 && page->lines > 0;
}

void draw_page(CharDrawState* state, MetafileReader* reader) {
    ScreenRecord* screen = scr_current();
    if (screen == nullptr || reader == nullptr) return;
    clear_page(screen);
    DrawDatum datum;
    PageCells& page = datum.page;
    if (!measure(reader, screen, &page)) return;
    state->columns = page.columns;
    state->lines = page.lines;
    scr_size_set(screen, page.lines + 2, page.columns + 2);
    metafile_play_page(reader, char_callback, &datum);
}

}  // namespace

int rw_view_char_draw(int op, MetafileReader* reader, void** state) {
    if (state == nullptr) return 0;
    auto* s = static_cast<CharDrawState*>(*state);
    switch (op) {
        case RW_DRAW_BEGIN:
            if (ScreenRecord* screen = scr_current()) scr_size_set(screen, kStartLines, kStartColumns);
            *state = new CharDrawState;
            return 0;
        case RW_DRAW_PAGE:
            if (s != nullptr) draw_page(s, reader);
            return 0;
        case RW_DRAW_END:
            delete s;
            *state = nullptr;
            return 0;
        case RW_DRAW_REST: {
            if (s == nullptr || reader == nullptr) return 0;
            DrawDatum datum;
            if (!measure(reader, scr_current(), &datum.page) || datum.page.screen == nullptr) return 0;
            return metafile_play_rest(reader, char_callback, &datum);
        }
        default: return 0;
    }
}
