// Web data and the HTML driver (see rwhtml.h).
//
// Texts from data that land inside an attribute value (titles, handlers,
// link targets, the image's alternative text) are HTML-escaped so that a
// double quote in data cannot end the attribute; the markup texts (prefix,
// suffix, head markup, attribute lists) are markup by design and are
// written as they are.
#include "report/rwhtml.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include <strings.h>

#include "foundation/libscreen.h"
#include "foundation/osfile.h"
#include "integration/chartsupport.h"
#include "platform/littleendian.h"
#include "report/rwdevice.h"
#include "report/rwerror.h"
#include "report/rwfiles.h"
#include "report/rwhtmlesc.h"
#include "report/rwpicture.h"
#include "sm_alloc.h"

// ---- Web data ---------------------------------------------------------------------

WebData* webdata_new() { return new WebData; }

void webdata_free(WebData* data) { delete data; }

// The first pair with the property wins. The result points into data's own string, so it lasts
// until that pair is changed or the data is freed. A property stored with empty text gives "" and
// not null, which is why callers test presence against null.
const char* webdata_find(const WebData* data, int property) {
    if (data == nullptr) return nullptr;
    for (const auto& pair : data->pairs) {
        if (pair.first == property) return pair.second.c_str();
    }
    return nullptr;
}

// For null data this returns a reference to a static empty list, so callers can loop over the
// result without a check and the reference stays valid.
const std::vector<std::string>& webdata_scripts(const WebData* data) {
    static const std::vector<std::string> none;
    return data != nullptr ? data->scripts : none;
}

namespace {

// The limit covers the whole record, headers included. It also keeps every text length within the
// 16-bit length field, since a single text can have at most 32763 bytes beside its 4-byte header.
constexpr size_t kRecordMax = 32767;

// Appends one entry: 16-bit key, 16-bit length, then the bytes without a terminator. An entry that
// would take the record past kRecordMax is left out whole, so the record stays readable, and a
// shorter entry after it may still fit.
void put_entry(std::vector<uint8_t>& out, int key, const std::string& text) {
    if (out.size() + 4 + text.size() > kRecordMax) return;
    const auto k = static_cast<uint16_t>(key);
    const auto n = static_cast<uint16_t>(text.size());
    le_append_u16(out, k);
    le_append_u16(out, n);
    out.insert(out.end(), text.begin(), text.end());
}

}  // namespace

std::vector<uint8_t> webdata_record(const WebData* data) {
    std::vector<uint8_t> out;
    if (data == nullptr) return out;
    for (const auto& pair : data->pairs) put_entry(out, pair.first, pair.second);
    // Script lines share one key and follow the pairs in their own order; webdata_read uses that
    // key to put them back into scripts.
    for (const auto& line : data->scripts) put_entry(out, RW_WEB_JAVASCRIPT, line);
    return out;
}

// Returns the number of bytes written, or -1 when the stream is null or the write falls short.
// Data without entries gives 0 before the stream is looked at, so a null stream is accepted in
// that case.
long webdata_write(std::FILE* stream, const WebData* data) {
    const std::vector<uint8_t> bytes = webdata_record(data);
    if (bytes.empty()) return 0;
    if (stream == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size()) return -1;
    return static_cast<long>(bytes.size());
}

// Reverses webdata_record. A cut-off header or text rejects the whole record with null, while a
// size of 0 gives a valid empty object. The caller owns the result and releases it with
// webdata_free.
WebData* webdata_read(const uint8_t* bytes, size_t size) {
    auto data = std::make_unique<WebData>();
    size_t at = 0;
    while (at < size) {
        if (size - at < 4) return nullptr;
        // The cast through int16_t restores the sign that put_entry's uint16_t cast folded away: a
        // key of -1 is stored as 0xFFFF and comes back as -1, not 65535.
        const int key = static_cast<int16_t>(le_get_u16(bytes, at));
        const size_t n = le_get_u16(bytes, at + 2);
        at += 4;
        // Compares against what is left instead of adding n to at, so the sum cannot wrap. The
        // header check above guarantees at <= size here.
        if (n > size - at) return nullptr;
        std::string text(reinterpret_cast<const char*>(bytes + at), n);
        at += n;
        if (key == RW_WEB_JAVASCRIPT) {
            data->scripts.push_back(std::move(text));
        } else {
            data->pairs.emplace_back(key, std::move(text));
        }
    }
    return data.release();
}

// ---- The HTML driver ------------------------------------------------------------------

namespace {

constexpr int kNoOutputFile = 83;
constexpr int kEscapeLimit = 999;
constexpr const char* kDefaultTitle = "Velmora Web Report Output";

struct NavImage {
    const char* file;
    const char* alt;
};
// The position in this table is the image's identity: NavIndex names it, put_image sets the bit of
// that number in images_used, and copy_images reads the bit back. Reordering the entries means
// changing NavIndex too.
constexpr NavImage kImages[RW_WEB_IMAGES] = {
    {"rwwebpgu.gif", "Previous"}, {"rwwebpui.gif", "Previous"}, {"rwwebpgd.gif", "Next"}, {"rwwebtop.gif", "Top"},
    {"rwwebtpi.gif", "Top"},      {"rwwebind.gif", "Index"},    {"rwwebbck.gif", "Back"},
};
enum NavIndex { kPrevious = 0, kPreviousFirst = 1, kNext = 2, kTop = 3, kTopFirst = 4, kIndex = 5 };

// The JPEG side files written for pictures, by picture name; shared by a
// document and its sub-outputs.
using PictureFiles = std::map<std::string, std::string>;

// State of one open output. The page is written as an HTML table whose columns are character cells
// and whose rows are text lines; since the text goes straight to the stream, row and column only
// move forward within a page.
struct HtmlWriter {
    RwHandle device = 0;
    int cell_width = RW_DEFAULT_CHAR_WIDTH;
    int line_height = RW_DEFAULT_LINE_HEIGHT;
    int left_columns = 0;
    int top_rows = 0;
    int page_columns = 1;
    int page_rows = 0;
    int pages = 0;
    // The first grid column not yet covered in the open table row; cells go in from here to the
    // right.
    int column = 0;
    int row = 0;
    int table_rows = 0;
    // One bit per kImages index, set when the image is first referred to.
    unsigned images_used = 0;
    bool error = false;
    // Closing markup owed by the open cell, innermost last; close_cell writes it back to front.
    std::vector<std::string> pending;
    // The stream written to. A sub-output borrows its parent's stream here, while own is filled
    // only in the writer that opened the file.
    std::FILE* file = nullptr;
    RwDriverOutput own;
    std::string directory;   // the output file's directory with its separator, or ""
    std::shared_ptr<PictureFiles> pictures;
    HtmlWriter* parent = nullptr;
};

// data starts as null, so a query that leaves it untouched reads as a device without a writer.
HtmlWriter* writer_of(RwHandle device) {
    void* data = nullptr;
    rw_device_query(device, RW_DQ_DRIVER_DATA, &data);
    return static_cast<HtmlWriter*>(data);
}

// Every piece of the document goes through here, whole however long it is;
// after a short write nothing more is written.
void put(HtmlWriter* w, const std::string& text) {
    // error latches: the callers write on without checking each piece, and the failure comes out
    // in their return value and in html_close.
    if (w->error || text.empty()) return;
    if (w->file == nullptr || std::fwrite(text.data(), 1, text.size(), w->file) != text.size()) w->error = true;
}

std::string html_escaped(const char* text, int blank = 0) {
    if (text == nullptr) return {};
    return html_escape_text(nullptr, text, kEscapeLimit, blank);
}

std::string number(int value) { return std::to_string(value); }

void put_image(HtmlWriter* w, int index) {
    w->images_used |= 1u << index;
    put(w, std::string("<IMG ALT=\"") + kImages[index].alt + "\" SRC=\"" + kImages[index].file + "\" BORDER=0>");
}

void put_scripts(HtmlWriter* w, const WebData* data) {
    const auto& lines = webdata_scripts(data);
    if (lines.empty()) return;
    std::string text = "<SCRIPT>\n";
    for (const auto& line : lines) text += line + "\n";
    put(w, text + "</SCRIPT>\n");
}

// Picks one of three cases: an output file of its own starts a new document, even below a parent;
// otherwise an open parent document is continued; otherwise it is an error. The slot is cleared
// first, so it holds null after a failure.
int html_open(RwHandle device, void** slot) {
    *slot = nullptr;
    void* parent = nullptr;
    rw_device_query(device, RW_DQ_PARENT_DATA, &parent);
    const char* output = nullptr;
    rw_device_query(device, RW_DQ_OUTPUT_FILE, &output);
    auto w = std::make_unique<HtmlWriter>();
    if (output != nullptr && *output != '\0') {
        rw_driver_output_open(device, &w->own);
        if (w->own.stream == nullptr) return 1;
        w->file = w->own.stream;
        const std::string name = output;
        const size_t cut = name.find_last_of('/');
        // Keeps the separator, so file names can be appended directly: "out/a.html" gives "out/",
        // and "a.html" gives "".
        if (cut != std::string::npos) w->directory = name.substr(0, cut + 1);
        w->pictures = std::make_shared<PictureFiles>();
    } else if (parent != nullptr && static_cast<HtmlWriter*>(parent)->file != nullptr) {
        // A sub-output continues its parent's document.
        const auto* p = static_cast<HtmlWriter*>(parent);
        *w = *p;
        // The copy above took over the parent's stream ownership and unfinished closers as well.
        // Both are reset, so that the document's own writer alone closes the stream and the
        // parent's closing tags are not written by the child.
        w->own = RwDriverOutput{};
        w->pending.clear();
        // Kept as a bare pointer: html_close writes state back through it, so the parent's writer
        // must outlive this one.
        w->parent = static_cast<HtmlWriter*>(parent);
    } else {
        rw_error(rw_code(1, RW_CTX_NONE, kNoOutputFile));
        return 1;
    }
    w->device = device;
    // Only the writer that starts a document adjusts the page settings; a sub-output leaves them
    // as they are.
    if (w->parent == nullptr) {
        PageSettings* g = nullptr;
        rw_device_query(device, RW_DQ_PAGE, &g);
        if (g != nullptr) {
            // Unset values become twips: no width, a page of 6000 twips, no margins.
            if (g->width == -1) {
                g->width = 0;
                g->unit_flags &= ~(3 << RW_UNITS_WIDTH);
            }
            if (g->height == -1) {
                g->height = 6000;
                g->unit_flags &= ~(3 << RW_UNITS_HEIGHT);
            }
            rw_page_default_margins(g, 0, RW_UNIT_TWIPS);
        }
    }
    *slot = w.release();
    return 0;
}

// Written once per document, before its first page. It leaves BODY open; html_close ends it.
void document_head(HtmlWriter* w, const PageSettings* g) {
    const auto* web = static_cast<const WebData*>(g->web_data);
    const char* title = nullptr;
    rw_device_query(w->device, RW_DQ_TITLE, &title);
    const char* head = webdata_find(web, RW_WEB_HEAD_MARKUP);
    // An empty title counts as missing and gets the default. The title is escaped, the head markup
    // goes in unchanged.
    put(w, "<HEAD><TITLE>" + html_escaped(title != nullptr && *title != '\0' ? title : kDefaultTitle) + "</TITLE> " +
               (head != nullptr ? head : "") + " </HEAD>\n");
    std::string body = "<BODY";
    if (const char* load = webdata_find(web, RW_WEB_ON_LOAD)) body += " onLoad=\"" + html_escaped(load) + "\"";
    if (const char* unload = webdata_find(web, RW_WEB_ON_UNLOAD)) body += " onUnload=\"" + html_escaped(unload) + "\"";
    const char* attributes = webdata_find(web, RW_WEB_BODY_ATTRIBUTES);
    body += std::string(" ") + (attributes != nullptr ? attributes : "") + ">\n";
    put(w, body);
    put_scripts(w, web);
}

// Opens a page with its anchor ROPAGEn and the links to its neighbours, the first page and the
// index. On page 1, Previous and Top appear as plain images without a link, using the variants
// kPreviousFirst and kTopFirst. The ROINDEX target is written by page_index when the document
// closes.
void navigation_bar(HtmlWriter* w) {
    const int n = w->pages;
    put(w, "<H3><A NAME=\"ROPAGE" + number(n) + "\"><HR><TABLE WIDTH=100%><TR><TD>\n");
    if (n == 1) {
        put_image(w, kPreviousFirst);
    } else {
        put(w, "<A HREF=\"#ROPAGE" + number(n - 1) + "\">");
        put_image(w, kPrevious);
        put(w, "</A>\n");
    }
    put(w, "<A HREF=\"#ROPAGE" + number(n + 1) + "\">");
    put_image(w, kNext);
    put(w, "</A>\n");
    if (n == 1) {
        put_image(w, kTopFirst);
    } else {
        put(w, "<A HREF=\"#ROPAGE1\">");
        put_image(w, kTop);
        put(w, "</A>\n");
    }
    put(w, "<A HREF=\"#ROINDEX\">");
    put_image(w, kIndex);
    put(w, "</A></TD>\n");
    put(w, "</TR></TABLE><HR></A></H3>\n");
}

int html_begin_page(HtmlWriter* w, const PageSettings* g) {
    // The page count is still 0 only before the first page. A sub-output inherits its parent's
    // count and so continues the page numbers, and it leaves the head to its parent.
    if (w->pages == 0 && w->parent == nullptr) document_head(w, g);
    w->pages += 1;
    // The defaults stand in for zero or negative sizes, which would otherwise be divisors below
    // and in band_row.
    w->cell_width = g->char_width > 0 ? g->char_width : RW_DEFAULT_CHAR_WIDTH;
    w->line_height = g->line_height > 0 ? g->line_height : RW_DEFAULT_LINE_HEIGHT;
    w->left_columns = std::max(g->left, 0) / w->cell_width;
    w->top_rows = std::max(g->top, 0) / w->line_height;
    const bool landscape = g->orientation == 1;
    // Landscape swaps width and height. At least one column remains, so a page without a width
    // still gets a table: width 12000 at 120 per character gives 100 columns, width 0 gives 1.
    w->page_columns = std::max(std::max(landscape ? g->height : g->width, 0) / w->cell_width, 1);
    // A page height below one line gives 0 rows, which means no navigation bar here and no page
    // index at the end.
    w->page_rows = std::max(landscape ? g->width : g->height, 0) / w->line_height;
    w->column = 0;
    w->row = 0;
    if (w->page_rows > 0) navigation_bar(w);
    std::string table = "<TABLE CELLSPACING=0 CELLPADDING=0>\n<TR>\n";
    // The first table row holds one blank cell for each column. It fixes the number of columns in
    // the table, which the COLSPAN values of later cells count on.
    for (int i = 0; i < w->page_columns; ++i) {
        if (i > 0 && i % 10 == 0) table += "\n";
        table += "<TD>&nbsp;</TD>";
    }
    put(w, table + "</TR><TR>\n");
    // The spacer row is closed and an empty row is open at this point; the first item is placed
    // from there.
    w->table_rows = 1;
    w->column = 0;
    return w->error ? 1 : 0;
}

// Turns a device position into a table row, counted from 1 below the top margin: position 720 with
// lines of 240 and 2 top rows gives 3 + 2 + 1 = 6.
int band_row(const HtmlWriter* w, int position) { return position / w->line_height + w->top_rows + 1; }

// Pads the open row to the full page width with one blank cell: 80 columns with 30 covered gives
// COLSPAN=50. A row that is already full gets nothing.
void fill_row(HtmlWriter* w) {
    if (w->page_columns - w->column > 0)
        put(w, "<TD COLSPAN=" + number(w->page_columns - w->column) + ">&nbsp;</TD>");
}

// Moves down to the row of the position, padding and closing each row on the way; from row 3 to
// row 5 it closes two. A position at or above the current row changes nothing, as rows already
// written cannot be reopened, so the item then lands in the current row.
void advance_rows(HtmlWriter* w, int position) {
    const int target = band_row(w, position);
    if (w->row >= target) return;
    put(w, "\n");
    for (int r = w->row; r <= target - 1; ++r) {
        fill_row(w);
        put(w, "</TR><TR>");
        w->table_rows += 1;
        w->column = 0;
    }
    put(w, "\n");
    w->row = target;
}

// The fallback applies only when the property is missing; text that is present but is not a number
// reads as 0.
int anchor(const WebData* web, int property, int fallback) {
    const char* text = webdata_find(web, property);
    return text != nullptr ? std::atoi(text) : fallback;
}

// Opens the item's cell; false when the item lies beyond the page's columns.
bool open_cell(HtmlWriter* w, const OutputItem* item, bool text_item) {
    const auto* web = static_cast<const WebData*>(item->web_data);
    // Item positions and sizes are in hundredths of a cell, so x = 1250 starts in column 12, plus
    // the left margin.
    int start = item->x / 100 + w->left_columns;
    const int row_span = item->height / 100;
    // An image map takes the place of an ordinary link. image_cell relies on this, because ISMAP
    // works only on an image inside a link.
    const char* link = webdata_find(web, RW_WEB_IMAGE_MAP);
    if (link == nullptr) link = webdata_find(web, RW_WEB_LINK);
    // Tested before advance_rows, so an item that is turned away leaves the table untouched and
    // nothing pending.
    if (start >= w->page_columns) return false;
    advance_rows(w, rw_device_position(w->device));

    int placement = item->placement;
    // The anchor from the web data can centre an item only when the item asks for no placement of
    // its own.
    if (placement == RW_PLACE_AS_IS && anchor(web, RW_WEB_HORIZ_ANCHOR, 0) == 1) placement = RW_PLACE_CENTRE;
    const int shift = item->offset;
    const char* align = nullptr;
    int span = 0;
    switch (placement) {
    case RW_PLACE_FLOAT_RIGHT:
        align = "right";
        span = (item->x + item->width) / 100 - start;
        // Widens the cell so that the text and its shift both fit. With no left margin, x 1000,
        // width 2000 and length 15, the span is 20 with 5 columns spare: a shift of 8 does not fit
        // and gives 15 + 8 = 23, while a shift of 3 is added to give 20 + 3 = 23.
        if (span - item->length < shift) {
            span = item->length + shift;
        } else if (shift > 0) {
            span += shift;
        }
        break;
    case RW_PLACE_CENTRE:
        align = "center";
        span = std::min(item->cell_width, item->length);
        break;
    case RW_PLACE_RIGHT:
        align = "right";
        span = (item->x + item->width) / 100 - start;
        break;
    default:
        // Without an alignment the shift moves the cell itself to the right, where the
        // right-floating case widens it instead.
        start += shift;
        span = std::min(item->cell_width, item->length);
        break;
    }
    const char* valign = nullptr;
    switch (anchor(web, RW_WEB_VERTICAL_ANCHOR, 1)) {
    case 0: valign = "top"; break;
    case 2: valign = "bottom"; break;
    default: valign = text_item ? "baseline" : nullptr; break;
    }
    // A gap before the item is filled with one blank cell. If earlier cells already reach past its
    // start, the item begins at the first free column and loses the overlap: start 10, span 8 and
    // column 12 give start 12, span 6, with the right edge still at 18.
    if (w->column < start) {
        put(w, "<TD COLSPAN=" + number(start - w->column) + ">&nbsp;</TD>");
    } else {
        span -= w->column - start;
        start = w->column;
    }
    // An item that is wholly overlapped, or has no length, still takes one column, since a cell
    // cannot span fewer.
    span = std::max(span, 1);
    std::string cell = "<TD NOWRAP";
    if (span > 1) cell += " COLSPAN=" + number(span);
    if (row_span > 1) cell += " ROWSPAN=" + number(row_span);
    if (align != nullptr) cell += std::string(" ALIGN=") + align;
    if (valign != nullptr) cell += std::string(" VALIGN=") + valign;
    put(w, cell + ">");
    w->column = start + span;
    put_scripts(w, web);
    // The closers are pushed in opening order: cell, link, suffix. Taken from the back, the suffix
    // comes out first, still inside the link, and the cell ends last. Every successful open_cell
    // therefore needs a close_cell.
    w->pending.push_back("</TD>");
    if (link != nullptr) {
        std::string a = "<A HREF=\"" + html_escaped(link) + "\"";
        if (const char* over = webdata_find(web, RW_WEB_ON_MOUSE_OVER)) a += " onMouseOver=\"" + html_escaped(over) + "\"";
        if (const char* click = webdata_find(web, RW_WEB_ON_CLICK)) a += " onClick=\"" + html_escaped(click) + "\"";
        if (const char* attributes = webdata_find(web, RW_WEB_LINK_ATTRIBUTES)) a += std::string(" ") + attributes;
        put(w, a + ">");
        w->pending.push_back("</A>");
    }
    if (const char* prefix = webdata_find(web, RW_WEB_PREFIX_MARKUP)) put(w, prefix);
    if (const char* suffix = webdata_find(web, RW_WEB_SUFFIX_MARKUP)) w->pending.push_back(suffix);
    return true;
}

// Ends the cell that open_cell began and leaves pending empty for the next item.
void close_cell(HtmlWriter* w) {
    std::string text;
    while (!w->pending.empty()) {
        text += w->pending.back();
        w->pending.pop_back();
    }
    put(w, text + "\n");
}

// Whether the attribute text names the attribute at the start of one of its
// tokens (either case); quoted strings in it are passed over.
bool names_attribute(const char* text, const char* name) {
    if (text == nullptr) return false;
    const size_t n = std::strlen(name);
    bool token_start = true;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '"' || *p == '\'') {
            // Jumps to the matching quote, so words inside a value are not taken for names: in
            // ALT="WIDTH=3" only ALT is seen. After an unclosed quote the rest counts as value,
            // and the search ends.
            const char* end = std::strchr(p + 1, *p);
            if (end == nullptr) return false;
            p = end;
            token_start = false;
            continue;
        }
        const auto c = static_cast<unsigned char>(*p);
        if (std::isspace(c)) {
            token_start = true;
            continue;
        }
        if (token_start && strncasecmp(p, name, n) == 0) {
            // A match of n characters means the text did not end before p[n], so this read stays
            // inside the string or on its terminator. The test of that character rejects longer
            // names: WIDTH is found in "width=5" but not in "widths=5".
            const auto after = static_cast<unsigned char>(p[n]);
            if (after == '\0' || after == '=' || std::isspace(after)) return true;
        }
        token_start = false;
    }
    return false;
}

struct Attribute {
    const char* name;
    std::string value;
    bool quoted;
};

// A built-in attribute that the text also names is dropped. The text comes last, and browsers keep
// the first of two equal attributes, so otherwise the built-in would win. For example, the text
// "BORDER=2" replaces the built-in BORDER=0.
std::string attribute_list(const char* text, const std::vector<Attribute>& builtin) {
    std::string out;
    for (const Attribute& a : builtin) {
        if (names_attribute(text, a.name)) continue;
        out += std::string(" ") + a.name + (a.quoted ? "=\"" + a.value + "\"" : "=" + a.value);
    }
    if (text != nullptr) out += std::string(" ") + text;
    return out;
}

int html_text(HtmlWriter* w, const OutputItem* item) {
    const auto* run = static_cast<const TextRun*>(item->payload);
    if (run == nullptr || (run->flags & RW_RUN_NO_DRAW)) return 0;
    // Text beyond the page's columns is skipped and counts as success.
    if (!open_cell(w, item, true)) return 0;
    const bool font = (run->font_name != nullptr && *run->font_name != '\0') || run->size > 0;
    std::string text;
    if (font) {
        text += "<FONT";
        // Maps the run's size to HTML's font sizes 1 to 7 with integer arithmetic: 240 gives (8400
        // - 2500) / 2000 = 2, 400 gives 5, and small sizes that come out at 0 are raised to 1.
        if (run->size > 0) text += " SIZE=" + number(std::clamp((run->size * 35 - 2500) / 2000, 1, 7));
        if (run->font_name != nullptr && *run->font_name != '\0') text += " FACE=\"" + html_escaped(run->font_name) + "\"";
        text += ">";
    }
    const bool bold = run->flags & 0x1;
    const bool italic = run->flags & 0x4;
    const bool underline = run->flags & 0x10;
    if (bold) text += "<B>";
    if (italic) text += "<I>";
    if (underline) text += "<U>";
    if (run->text != nullptr) {
        // The item's length caps the text, and a negative length counts as 0 before the conversion
        // to size_t, where it would become huge.
        const size_t length = std::min(std::strlen(run->text), static_cast<size_t>(std::max(item->length, 0)));
        text += html_escape_text(nullptr, run->text, std::min<size_t>(length, kEscapeLimit), 1);
    }
    if (underline) text += "</U>";
    if (italic) text += "</I>";
    if (bold) text += "</B>";
    if (font) text += "</FONT>";
    put(w, text);
    close_cell(w);
    return w->error ? 1 : 0;
}

int html_box(HtmlWriter* w, const OutputItem* item) {
    const auto* box = static_cast<const RwBox*>(item->payload);
    if (box == nullptr) return 0;
    const int target = band_row(w, rw_device_position(w->device));
    // A box that belongs above the current row is dropped, unlike text, which open_cell would
    // place in the current row.
    if (target < w->row) return 0;
    // In the current row, a box whose right edge is already covered is dropped too. With no left
    // margin, x 500 and width 1000 end at column 15: at column 15 the box is skipped, at column 14
    // it is still placed.
    if (target == w->row && item->x / 100 + w->left_columns + std::max(item->width / 100, 1) <= w->column) return 0;
    if (!open_cell(w, item, false)) return 0;
    switch (box->kind) {
    case 3: {
        const char* attributes = webdata_find(static_cast<const WebData*>(item->web_data), RW_WEB_ATTRIBUTES);
        put(w, std::string("<HR") + (attributes != nullptr ? std::string(" ") + attributes : "") + ">");
        break;
    }
    // Kinds 6 to 9 take the device's first four box strings in order; 4, 10 and 11 share the
    // fifth. Other kinds leave their cell empty.
    case 6: put(w, rw_device_string(w->device, RW_DQ_BOX_FIRST, RW_DQ_BOX_LENGTH_FIRST)); break;
    case 7: put(w, rw_device_string(w->device, RW_DQ_BOX_FIRST + 1, RW_DQ_BOX_LENGTH_FIRST + 1)); break;
    case 8: put(w, rw_device_string(w->device, RW_DQ_BOX_FIRST + 2, RW_DQ_BOX_LENGTH_FIRST + 2)); break;
    case 9: put(w, rw_device_string(w->device, RW_DQ_BOX_FIRST + 3, RW_DQ_BOX_LENGTH_FIRST + 3)); break;
    case 4:
    case 10:
    case 11: put(w, rw_device_string(w->device, RW_DQ_BOX_FIRST + 4, RW_DQ_BOX_LENGTH_FIRST + 4)); break;
    default: break;
    }
    close_cell(w);
    return w->error ? 1 : 0;
}

void image_cell(HtmlWriter* w, const OutputItem* item, const std::string& file, int width, int height) {
    const auto* web = static_cast<const WebData*>(item->web_data);
    if (!open_cell(w, item, false)) return;
    std::string text = "<IMG SRC=\"" + html_escaped(file.c_str()) + "\"";
    if (webdata_find(web, RW_WEB_IMAGE_MAP) != nullptr) text += " ISMAP";
    std::vector<Attribute> builtin;
    // A size of 0 means unknown and is left out, so the browser uses the image's own size.
    if (height != 0) builtin.push_back({"HEIGHT", number(height), false});
    if (width != 0) builtin.push_back({"WIDTH", number(width), false});
    builtin.push_back({"BORDER", "0", false});
    const int vertical = anchor(web, RW_WEB_VERTICAL_ANCHOR, 1);
    if (vertical == 0 || vertical == 2) builtin.push_back({"ALIGN", vertical == 0 ? "top" : "bottom", true});
    if (const char* label = webdata_find(web, RW_WEB_LABEL)) builtin.push_back({"ALT", html_escaped(label), true});
    put(w, text + attribute_list(webdata_find(web, RW_WEB_ATTRIBUTES), builtin) + ">");
    close_cell(w);
}

// The picture's JPEG side file (without directory), written at its first use
// in the document; "" when none could be written.
std::string picture_file(HtmlWriter* w, const RwPicturePayload* payload) {
    const std::string key = payload->name != nullptr ? payload->name : "";
    // Looked up before the picture itself is needed, so a later item that carries just the name
    // still gets the file written earlier.
    if (auto found = w->pictures->find(key); found != w->pictures->end()) return found->second;
    if (payload->picture == nullptr) return {};
    // Written through the stream that made the file: nothing at the name is
    // opened again.
    std::string path;
    std::FILE* out = html_temp_open("jpg", w->directory, &path);
    if (out == nullptr) return {};
    bool written = picture_write_jpeg(payload->picture, out) == 0;
    // fclose stands first so that it runs even after a failed write; its result counts because
    // buffered bytes may reach the disk only then.
    written = std::fclose(out) == 0 && written;
    if (!written) {
        std::remove(path.c_str());
        return {};
    }
    // The directory is cut off because the document lies in it too, which makes the bare name a
    // working relative link.
    std::string file = path.substr(w->directory.size());
    (*w->pictures)[key] = file;
    return file;
}

int html_picture(HtmlWriter* w, const OutputItem* item) {
    const auto* payload = static_cast<const RwPicturePayload*>(item->payload);
    if (payload == nullptr) return 0;
    std::string file = picture_file(w, payload);
    // Without a side file the image refers to the picture's own name.
    if (file.empty() && payload->name != nullptr) file = payload->name;
    const RwPicture* p = payload->picture;
    image_cell(w, item, file, p != nullptr ? p->width : 0, p != nullptr ? p->height : 0);
    return w->error ? 1 : 0;
}

// A chart as a GIF of the size its web data asks for (or of its rectangle);
// the chart file is removed, and without a GIF nothing is shown.
int html_graph(HtmlWriter* w, OutputItem* item) {
    auto* payload = static_cast<RwGraphPayload*>(item->payload);
    if (payload == nullptr || payload->name == nullptr) return 0;
    const auto* web = static_cast<const WebData*>(item->web_data);
    const std::string path = html_temp_create("gif", w->directory);
    const char* width_text = webdata_find(web, RW_WEB_WIDTH);
    const char* height_text = webdata_find(web, RW_WEB_HEIGHT);
    // Sizes missing from the web data come from the rectangle at 10 pixels a column and 15 a row,
    // rounded to nearest: width 2000 (20 columns) gives 200, height 300 (3 rows) gives 45.
    const int width = width_text != nullptr ? std::atoi(width_text) : (item->width * 10 + 50) / 100;
    const int height = height_text != nullptr ? std::atoi(height_text) : (item->height * 15 + 50) / 100;
    const char* background = webdata_find(web, RW_WEB_BG_COLOR_NUM);
    // Base 0 lets the number be written in decimal or in hexadecimal with 0x; both forms of 0x4000
    // select transparency.
    const int transparent = background != nullptr && std::strtol(background, nullptr, 0) == 0x4000 ? 1 : 0;
    const int result =
        path.empty() ? -1 : chart_export_gif_map(payload->name, path.c_str(), width, height, transparent);
    std::remove(payload->name);
    if (result == 0) {
        image_cell(w, item, path.substr(w->directory.size()), width, height);
    } else if (!path.empty()) {
        std::remove(path.c_str());
    }
    return w->error ? 1 : 0;
}

// Pads down to the device's present position first, so blank space at the end of the page keeps
// its height.
void close_table(HtmlWriter* w) {
    advance_rows(w, rw_device_position(w->device));
    put(w, "</TR></TABLE>\n");
    w->table_rows = 0;
    w->column = 0;
}

void page_index(HtmlWriter* w) {
    std::string text = "<A NAME=\"ROINDEX\"></A><HR><P>\n<TABLE BORDER=0 WIDTH=100%><TR><TD>\n<H3><TABLE BORDER=1>\n";
    // The heading cell spans the rows of ten links beside it: 25 pages give 25 / 10 + 1 = 3 rows,
    // holding 1 to 10, 11 to 20 and 21 to 25.
    text += "<TR><TD VALIGN=center ROWSPAN=" + number(w->pages / 10 + 1) + ">Page Index</TD>\n";
    for (int i = 1; i <= w->pages; ++i) {
        text += "<TD CENTER><A HREF=\"#ROPAGE" + number(i) + "\">" + number(i) + "</A></TD>\n";
        if (i % 10 == 0) text += "</TR>\n<TR>";
    }
    text += "</TR></TABLE></H3>\n</TD></TR></TABLE></A><HR>\n";
    // These blank lines, one per page row, give the browser room to scroll the index anchor to the
    // top of the window.
    for (int i = 0; i < w->page_rows; ++i) {
        text += "<BR>";
        if (i > 0 && i % 15 == 0) text += "\n";
    }
    put(w, text);
}

// Writes a navigation image as a new file beside its name, made by this
// call, then renamed to the name: a link put at the name meanwhile is
// replaced, never written through. False on failure (nothing is left).
bool image_file_write(const std::string& target, const std::vector<uint8_t>& bytes) {
    // The 16 extra bytes leave room for what os_create_beside adds to the target name.
    std::vector<char> aside(target.size() + 16);
    std::FILE* out = os_create_beside(target.c_str(), aside.data(), aside.size());
    if (out == nullptr) return false;
    bool ok = os_write(out, bytes.data(), bytes.size()) == 0;
    ok = std::fclose(out) == 0 && ok;
    // Renamed only after a complete write and close, so a partly written image does not appear
    // under its final name.
    ok = ok && os_rename(aside.data(), target.c_str()) == 0;
    if (!ok) std::remove(aside.data());
    return ok;
}

// Copies the navigation images in use next to the document, from index 6
// down, leaving files of those names that are there already. False when one
// could not be written (the others are still copied).
bool copy_images(const HtmlWriter* w) {
    bool ok = true;
    for (int index = RW_WEB_IMAGES - 1; index >= 0; --index) {
        if (!(w->images_used & (1u << index))) continue;
        const std::string target = w->directory + kImages[index].file;
        if (std::FILE* existing = sys_fopen(target.c_str(), SYS_FOPEN_RB)) {
            std::fclose(existing);
            continue;
        }
        // A link at the name, even one to nothing, is left alone: the image
        // is never written through it.
        if (os_path_is_link(target.c_str())) continue;
        char* temp = lib_member_extract_binary(kImages[index].file);
        if (temp == nullptr) continue;
        std::vector<uint8_t> bytes;
        if (std::FILE* in = sys_fopen(temp, SYS_FOPEN_RB)) {
            uint8_t piece[4096];
            size_t got = 0;
            while ((got = std::fread(piece, 1, sizeof piece, in)) > 0) bytes.insert(bytes.end(), piece, piece + got);
            std::fclose(in);
        }
        // The extracted copy is temporary: both the file and the allocated string with its name
        // are released here, before the image is written.
        std::remove(temp);
        sm_ffree(temp);
        if (!bytes.empty() && !image_file_write(target, bytes)) ok = false;
    }
    return ok;
}

int html_close(void** slot) {
    auto* w = static_cast<HtmlWriter*>(*slot);
    *slot = nullptr;
    if (w == nullptr) return 0;
    // A sub-output hands its position back, so the parent continues in the same table where the
    // child stopped. Its images and errors are merged in, and the stream stays open for the
    // parent.
    if (w->parent != nullptr) {
        w->parent->pages = w->pages;
        w->parent->table_rows = w->table_rows;
        w->parent->row = w->row;
        w->parent->column = w->column;
        w->parent->images_used |= w->images_used;
        w->parent->error = w->parent->error || w->error;
        delete w;
        return 0;
    }
    // Without a page no head was written, so there is no table or BODY to end either.
    if (w->pages > 0) {
        close_table(w);
        if (w->page_rows > 0) page_index(w);
        put(w, "</BODY>\n");
    }
    // The stream is closed before the result is decided, since a failed close also means an
    // incomplete document. Images are copied only for a document that has succeeded so far.
    if (rw_driver_output_close(&w->own) != 0) w->error = true;
    // A document whose images are missing is not a document written.
    if (!w->error && !copy_images(w)) w->error = true;
    const int result = w->error ? 1 : 0;
    delete w;
    return result;
}

}  // namespace

const char* html_image_file(int index) { return index >= 0 && index < RW_WEB_IMAGES ? kImages[index].file : nullptr; }

// Open and close come first because they work on the slot itself; during open the device has no
// writer to look up yet. The other operations return 1 for failure, except the two queries below,
// where 1 is simply the answer.
int rw_html_driver(RwHandle device, int op, void* arg) {
    switch (op) {
    case RW_DRV_OPEN: return html_open(device, static_cast<void**>(arg));
    case RW_DRV_CLOSE: return html_close(static_cast<void**>(arg));
    case RW_DRV_CELL_LAYOUT:
    case RW_DRV_PLAIN_PICTURES: return 1;
    default: break;
    }
    HtmlWriter* w = writer_of(device);
    // With no writer or no argument, the operations from RW_DRV_END_PAGE to RW_DRV_ITEM fail and
    // the rest are ignored. This makes a non-null argument necessary for the end of a page too,
    // although its value is not used there.
    if (w == nullptr || arg == nullptr) return op >= RW_DRV_END_PAGE && op <= RW_DRV_ITEM ? 1 : 0;
    switch (op) {
    case RW_DRV_END_PAGE:
        close_table(w);
        return w->error ? 1 : 0;
    case RW_DRV_BEGIN_PAGE: return html_begin_page(w, static_cast<const PageSettings*>(arg));
    case RW_DRV_ITEM: {
        auto* item = static_cast<OutputItem*>(arg);
        // The flags are tested in this order and the first match decides how payload is cast, so
        // they must agree with the payload's real type.
        if (item->flags & RW_ITEM_TEXT) return html_text(w, item);
        if (item->flags & RW_ITEM_BOX) return html_box(w, item);
        if (item->flags & RW_ITEM_PICTURE) return html_picture(w, item);
        if (item->flags & RW_ITEM_CHART) return html_graph(w, item);
        return 0;
    }
    case RW_DRV_PREPARE_TEXT: {
        auto* item = static_cast<OutputItem*>(arg);
        auto* run = static_cast<TextRun*>(item->payload);
        if (run != nullptr && run->font_name != nullptr && *run->font_name != '\0') rw_device_font(device, run, 0);
        return 0;
    }
    default: return 0;
    }
}
