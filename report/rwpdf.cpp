// The PDF driver: a report as a PDF document made by the PDF output library
// VelPDF32, loaded at run time by name (platform/pdf/pdfrequest.h).
//
// Fonts resolve through the device's "pdf" font family: a face whose device
// name is a font file (TrueType .ttf, or Type 1 .pfa, .pfb or .afm with its
// partner file) is loaded from the search path and embedded; otherwise the
// PDF base fonts by family and style (Courier, Helvetica, Times, with their
// bold and italic faces). A font that is none of them prints in the default
// font and is named in an error at close, like a font file that could not be
// loaded. Errors inside the library are collected and reported once at close.
//
// Coordinates: the library works in points from the page's lower left
// corner; items come in twips from the top of the printable area.
#include "report/rwpdf.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/colorfile.h"
#include "foundation/kvfile.h"
#include "foundation/kvrecord.h"
#include "foundation/objsearch.h"
#include "foundation/osfile.h"
#include "platform/dynlib.h"
#include "platform/pdf/pdfrequest.h"
#include "report/rwdevice.h"
#include "report/rwdriver.h"
#include "report/rwerror.h"
#include "report/rwfiles.h"
#include "report/rwhtml.h"
#include "report/rwpicture.h"
#include "report/rwservice.h"

namespace {

constexpr const char* kLibrary = "VelPDF32";
constexpr const char* kEntry = "rw_pdf_hook";
constexpr const char* kVersion = "7.0";
constexpr const char* kPdfDefaultFont = "Courier";
constexpr int kDefaultMargin = 360;       // twips
constexpr int kTopReference = 15840;      // twips, until the first page
constexpr int kPieceSize = 0x8000;
constexpr int kErrorResolvingFont = 87;
constexpr int kErrorLoadingFont = 88;
constexpr int kErrorLibrary = 89;
constexpr int kErrorLibraryFailed = 1;   // the library cannot start a document or page

PdfHook g_pdf_hook = nullptr;

// A resolved font: the request (name or none, style bits 0-5) and its answer.
struct FontEntry {
    bool has_name = false;
    std::string requested;
    int style = 0;
    std::string resolved;
    int handle = 0;
    int status = 0;   // 0 good, 3 could not use (default font used)
    int underline = -100;
};

// A font file tried for the document: the font name it gave, or why not
// (status 1 to 5, or the library's error code).
struct FontFileEntry {
    std::string name;
    std::string font;
    int status = 0;
    unsigned long code = 0;
};

struct PdfPictureEntry {
    std::string name;
    int image = 0;
};

struct PdfWriter {
    RwHandle device = 0;
    PdfRequest request;
    RwDriverOutput own;
    std::FILE* stream = nullptr;
    std::string replaced_file;   // the output file when it is a regular file emptied for the report, else ""
    PdfWriter* parent = nullptr;
    std::vector<FontEntry> fonts;
    std::vector<FontFileEntry> files;
    std::vector<PdfPictureEntry> pictures;
    int font_count = 0;    // fonts named in the runtime's font tables, counted at the first font
    int left = 0;
    int top_reference = kTopReference;
    int width_reference = 0;
    bool has_content = false;
};

PdfWriter* pdf_writer_of(RwHandle device) {
    void* data = nullptr;
    rw_device_query(device, RW_DQ_DRIVER_DATA, &data);
    return static_cast<PdfWriter*>(data);
}

void keep_first_error(unsigned long code, unsigned long detail, void* user) {
    auto* r = static_cast<PdfRequest*>(user);
    if (r->first_error != 0) return;
    r->first_error = code;
    r->first_detail = detail;
}

// While a font is resolved: keeps the first font error and clears the
// library's error state, so that the document goes on.
void keep_font_error(unsigned long code, unsigned long detail, void* user) {
    auto* r = static_cast<PdfRequest*>(user);
    if (r->font_error == 0) {
        r->font_error = code;
        r->font_detail = detail;
    }
    g_pdf_hook(r, PDF_OP_ERROR_RESET);
}

int call(PdfWriter* w, int op) { return g_pdf_hook(&w->request, op); }

float points(long long twips) { return static_cast<float>(twips) / 20.0f; }

// Loads the library once per run; false when it or its entry cannot be
// found, after error 89 naming the library and the loader's reason.
bool load_library() {
    if (g_pdf_hook != nullptr) return true;
    int error = 0;
    void* handle = dynlib_open(kLibrary, &error);
    void* entry = handle != nullptr ? dynlib_symbol(handle, kEntry) : nullptr;
    if (entry == nullptr) {
        // The loader's reason names the file it tried; without one, name it here.
        const std::string reason = dynlib_last_error_text();
        const std::string why = reason.find(kLibrary) != std::string::npos
                                    ? reason
                                    : std::string("lib") + kLibrary + ".so: " + reason;
        if (handle != nullptr) dynlib_close(handle);
        rw_error_context(RW_SLOT_FILE, why.c_str());
        rw_error(rw_code(1, RW_CTX_FILE, kErrorLibrary));
        return false;
    }
    g_pdf_hook = reinterpret_cast<PdfHook>(entry);
    return true;
}

int pdf_open(RwHandle device, void** slot) {
    *slot = nullptr;
    void* parent = nullptr;
    rw_device_query(device, RW_DQ_PARENT_DATA, &parent);
    auto* w = new PdfWriter;
    w->device = device;
    if (parent != nullptr && rw_device_query(device, RW_DQ_OWN_OUTPUT, nullptr) != 1) {
        // A sub-output continues its parent's document.
        auto* p = static_cast<PdfWriter*>(parent);
        *w = *p;
        w->own = RwDriverOutput{};
        w->device = device;
        w->parent = p;
        *slot = w;
        return 0;
    }
    if (!load_library()) {
        delete w;
        return 1;
    }
    w->request.error_callback = keep_first_error;
    w->request.user = &w->request;
    w->request.version = kVersion;
    if (call(w, PDF_OP_INITIALISE) != 0 || call(w, PDF_OP_NEW_DOCUMENT) != 0) {
        rw_error(rw_code(1, RW_CTX_NONE, kErrorLibraryFailed));
        delete w;
        return 1;
    }
    call(w, PDF_OP_SET_UP);
    if (rw_driver_output_open(device, &w->own) == 0) rw_driver_output_default(&w->own);
    w->stream = w->own.stream;
    const char* output = nullptr;
    rw_device_query(device, RW_DQ_OUTPUT_FILE, &output);
    if (w->stream != nullptr && w->own.spool_name == nullptr && output != nullptr && *output != '\0' &&
        rw_device_query(device, RW_DQ_TRUNCATE, nullptr) == 1 && os_stream_is_regular(w->stream) == 1) {
        const char* path = sys_expand_base(output);
        w->replaced_file = path != nullptr ? path : output;
    }
    if (w->stream == nullptr) {
        call(w, PDF_OP_FREE);
        rw_driver_output_discard(&w->own);
        delete w;
        return 1;
    }
    PageSettings* g = nullptr;
    rw_device_query(device, RW_DQ_PAGE, &g);
    if (g != nullptr) rw_page_default_margins(g, kDefaultMargin, RW_UNIT_TWIPS);
    *slot = w;
    return 0;
}

int pdf_begin_page(PdfWriter* w, const PageSettings* g) {
    if (call(w, PDF_OP_NEW_PAGE) != 0) {
        rw_error(rw_code(1, RW_CTX_NONE, kErrorLibraryFailed));
        return 0;
    }
    w->has_content = true;
    w->request.line_width = 0;
    w->request.current_font = 0;
    w->request.current_size = 0;
    w->left = std::max(g->left, 0);
    const bool landscape = g->orientation == 1;
    // The page is the whole paper, turned for landscape.
    const int paper_width = landscape ? g->height : g->width;
    const int paper_height = landscape ? g->width : g->height;
    w->request.landscape = landscape ? 1 : 0;
    w->width_reference = paper_width - std::max(g->right, 0);
    w->top_reference = paper_height - std::max(g->top, 0);
    w->request.width = points(paper_width);
    w->request.height = points(paper_height);
    call(w, PDF_OP_PAGE_SIZE);
    return 0;
}

// The base font of a family and style: Courier, Helvetica (also Arial) and
// Times with their faces; "" for a name of no base family.
std::string base_font(const std::string& name, int style) {
    std::string lower;
    for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool bold = (style & 3) == 1;
    const bool italic = ((style >> 2) & 3) == 1;
    const auto starts = [&](const char* prefix) { return lower.rfind(prefix, 0) == 0; };
    if (starts("courier") || starts("helvetica") || starts("arial")) {
        const std::string family = starts("courier") ? "Courier" : "Helvetica";
        if (bold && italic) return family + "-BoldOblique";
        if (bold) return family + "-Bold";
        if (italic) return family + "-Oblique";
        return family;
    }
    if (starts("times")) {
        if (bold && italic) return "Times-BoldItalic";
        if (bold) return "Times-Bold";
        if (italic) return "Times-Italic";
        return "Times-Roman";
    }
    if (lower == "symbol") return "Symbol";
    if (lower == "zapfdingbats") return "ZapfDingbats";
    return {};
}

int open_font(PdfWriter* w, const std::string& name) {
    w->request.font_name = name.c_str();
    w->request.font_handle = 0;
    const int result = call(w, PDF_OP_OPEN_FONT);
    w->request.font_name = nullptr;
    return result == 0 ? w->request.font_handle : 0;
}

// The disk path of a file found along the search path, or "".
// A font file found by the file search; only a plain file will do.
std::string find_on_path(const std::string& name) {
    std::string found = rw_find_on_path(name.c_str());
    std::error_code error;
    return std::filesystem::is_regular_file(found, error) ? found : std::string();
}

std::string lower_extension(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.find('/', dot) != std::string::npos) return {};
    std::string extension = name.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// The file of the same name with another extension, in either case, or "".
std::string partner_file(const std::string& path, const char* extension) {
    const std::string stem = path.substr(0, path.rfind('.') + 1);
    std::string upper = extension;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::error_code error;
    for (const std::string& candidate : {stem + extension, stem + upper}) {
        if (std::filesystem::is_regular_file(candidate, error)) return candidate;
    }
    return {};
}

// Loads a font file found along the search path, once per document and
// file name; the entry tells the loaded font's name or why there is none.
const FontFileEntry& load_font_file(PdfWriter* w, const std::string& name) {
    for (const FontFileEntry& f : w->files) {
        if (f.name == name) return f;
    }
    FontFileEntry f;
    f.name = name;
    const std::string path = find_on_path(name);
    const std::string extension = lower_extension(name);
    std::string outline, metrics;
    int op = PDF_OP_LOAD_TYPE1;
    if (path.empty()) {
        f.status = 1;
    } else if (extension.empty()) {
        f.status = 2;
    } else if (extension == "ttf") {
        outline = path;
        op = PDF_OP_LOAD_TRUETYPE;
    } else if (extension == "pfa" || extension == "pfb") {
        outline = path;
        metrics = partner_file(path, "afm");
        if (metrics.empty()) f.status = 4;
    } else if (extension == "afm") {
        metrics = path;
        outline = partner_file(path, "pfa");
        if (outline.empty()) outline = partner_file(path, "pfb");
        if (outline.empty()) f.status = 5;
    } else {
        f.status = 3;
    }
    if (f.status == 0) {
        w->request.font_file = outline.c_str();
        w->request.metrics_file = metrics.empty() ? nullptr : metrics.c_str();
        w->request.loaded_name[0] = '\0';
        w->request.font_error = 0;
        w->request.font_detail = 0;
        if (call(w, op) == 0 && w->request.loaded_name[0] != '\0') {
            f.font = w->request.loaded_name;
        } else {
            f.code = w->request.font_error != 0 ? w->request.font_error : 1;
        }
        w->request.font_file = nullptr;
        w->request.metrics_file = nullptr;
    }
    w->files.push_back(f);
    return w->files.back();
}

// The name the device's "pdf" font family gives a run's font when that is a
// font file to load, else "". Only a name with an extension is taken for a
// file: the family also names the base fonts, which are no files.
std::string font_file_of(PdfWriter* w, const TextRun* run) {
    if (w->font_count == 0) return {};
    TextRun copy{};
    copy.font_name = run->font_name != nullptr ? rw_strndup(run->font_name, -1) : nullptr;
    copy.flags = run->flags;
    copy.size = run->size;
    rw_device_font(w->device, &copy, FONT_FAMILY_PDF);
    std::string name = copy.font_name != nullptr ? copy.font_name : "";
    rw_free(copy.font_name);
    const bool named = run->font_name != nullptr && *run->font_name != '\0';
    if (name.empty() || (named && name == run->font_name)) return {};
    return lower_extension(name).empty() ? std::string() : name;
}

// The number of fonts named in the runtime's font tables, over all families.
int runtime_font_count() {
    int count = 0;
    for (int number = 0; number < FONT_FAMILY_SLOTS; ++number) {
        if (const FontFamily* family = clr_font_family(number)) count += static_cast<int>(family->faces.size());
    }
    return count;
}

// At the document's first font: the text encoding by the runtime's
// character-set code, and whether there are font tables to resolve through.
void choose_encoding(PdfWriter* w) {
    w->request.encoding = rw_pdf_encoding(rt_charset_code);
    call(w, PDF_OP_ENCODING);
    w->font_count = runtime_font_count();
}

// Resolves a run's font once per document and request.
const FontEntry* resolve_font(PdfWriter* w, const TextRun* run) {
    const bool has_name = run->font_name != nullptr && *run->font_name != '\0';
    const std::string requested = has_name ? run->font_name : "";
    const int style = run->flags & 0x3f;
    for (const FontEntry& e : w->fonts) {
        if (e.has_name == has_name && e.requested == requested && e.style == style) return &e;
    }
    FontEntry e;
    e.has_name = has_name;
    e.requested = requested;
    e.style = style;
    if (w->request.encoding == nullptr) choose_encoding(w);
    w->request.error_callback = keep_font_error;
    call(w, PDF_OP_ERROR_CALLBACK);
    std::string name;
    if (const std::string file = font_file_of(w, run); !file.empty()) {
        const FontFileEntry& f = load_font_file(w, file);
        if (f.font.empty()) {
            e.status = 1;
        } else {
            e.handle = open_font(w, f.font);
            if (e.handle != 0) name = f.font; else e.status = 2;
        }
    }
    if (e.handle == 0) {
        name = base_font(has_name ? requested : kPdfDefaultFont, style);
        e.handle = name.empty() ? 0 : open_font(w, name);
    }
    if (e.handle == 0) {
        // Neither a base font nor one the library knows: the default font.
        if (has_name) e.status = 3;
        name = base_font(kPdfDefaultFont, style);
        e.handle = open_font(w, name);
    }
    w->request.error_callback = keep_first_error;
    call(w, PDF_OP_ERROR_CALLBACK);
    if (e.handle == 0) return nullptr;
    e.resolved = name;
    w->request.font_handle = e.handle;
    if (call(w, PDF_OP_FONT_METRICS) == 0) e.underline = w->request.underline_position;
    w->fonts.push_back(e);
    return &w->fonts.back();
}

int pdf_prepare(PdfWriter* w, OutputItem* item) {
    auto* run = static_cast<TextRun*>(item->payload);
    if (run == nullptr || run->text == nullptr || (run->flags & RW_RUN_NO_DRAW)) return 0;
    return resolve_font(w, run) != nullptr ? 0 : -1;
}

void set_line_width(PdfWriter* w, float width) {
    if (w->request.line_width == width) return;
    w->request.line_width = width;
    call(w, PDF_OP_LINE_WIDTH);
}

void add_link(PdfWriter* w, const char* link, float x1, float y1, float x2, float y2) {
    w->request.link = link;
    w->request.x1 = x1;
    w->request.y1 = y1;
    w->request.x2 = x2;
    w->request.y2 = y2;
    call(w, PDF_OP_LINK);
    w->request.link = nullptr;
}

int pdf_text(PdfWriter* w, const OutputItem* item) {
    const auto* run = static_cast<const TextRun*>(item->payload);
    if ((item->flags & RW_ITEM_CONTINUATION) || run == nullptr || run->text == nullptr || *run->text == '\0' ||
        (run->flags & RW_RUN_NO_DRAW))
        return 0;
    const FontEntry* font = resolve_font(w, run);
    if (font == nullptr) return 0;
    const int size = run->size > 0 ? run->size : 240;
    if (w->request.current_font != font->handle || w->request.current_size != size) {
        w->request.current_font = font->handle;
        w->request.current_size = size;
        call(w, PDF_OP_SELECT_FONT);
    }
    const RwRect r = rw_item_rect(item);
    const long long band = rw_device_position(w->device);
    const long long baseline = w->top_reference - band - r.y - (r.height - size * 12LL / 10) / 2 - size;
    long long x = r.x + w->left;
    if (item->placement == RW_PLACE_AS_IS) x += 1LL * item->offset * item->hscale;
    const std::string text(run->text, std::min(std::strlen(run->text), static_cast<size_t>(std::max(item->length, 0))));
    w->request.text = text.c_str();
    w->request.width = points(w->width_reference - x);
    call(w, PDF_OP_MEASURE);
    const float text_width = w->request.text_width;
    float px = points(x);
    if (item->placement == RW_PLACE_CENTRE) px += (points(r.width) - text_width) / 2;
    if (item->placement == RW_PLACE_FLOAT_RIGHT || item->placement == RW_PLACE_RIGHT) px += points(r.width) - text_width;
    const float py = points(baseline);
    w->request.x1 = px;
    w->request.y1 = py;
    call(w, PDF_OP_SHOW_TEXT);
    w->request.text = nullptr;
    float link_bottom = py - 1;
    if (((run->flags >> 4) & 3) == 1) {
        const float line = static_cast<float>(size) / 400 + 0.1f;
        set_line_width(w, line);
        const float y = py + static_cast<float>(font->underline) * static_cast<float>(size) / 20000;
        w->request.x1 = px;
        w->request.x2 = px + text_width;
        w->request.y1 = y;
        call(w, PDF_OP_UNDERLINE);
        link_bottom = y - line - 1;
    }
    if (const char* link = webdata_find(static_cast<const WebData*>(item->web_data), RW_WEB_LINK))
        add_link(w, link, px, link_bottom, px + text_width, py + points(r.height));
    return 0;
}

int pdf_segment(int x, int y, int length, int horizontal, void* data) {
    auto* w = static_cast<PdfWriter*>(data);
    const long long x1 = x + w->left;
    const long long y1 = w->top_reference - y;
    w->request.line_x = points(x1);
    w->request.line_y = points(y1);
    call(w, PDF_OP_MOVE_TO);
    w->request.line_x = points(horizontal ? x1 + length : x1);
    w->request.line_y = points(horizontal ? y1 : y1 - length);
    call(w, PDF_OP_LINE_TO);
    return 0;
}

int pdf_box(PdfWriter* w, const OutputItem* item) {
    set_line_width(w, 0.5f);
    rw_box_segments(item, rw_device_position(w->device), pdf_segment, w);
    call(w, PDF_OP_STROKE);
    return 0;
}

void draw_image(PdfWriter* w, const OutputItem* item, int image, int width, int height) {
    const RwRect r = rw_item_rect(item);
    const long long band = rw_device_position(w->device);
    w->request.image = image;
    w->request.x1 = points(r.x + w->left);
    w->request.y1 = points(w->top_reference - band - r.y - height);
    w->request.width = points(width);
    w->request.height = points(height);
    call(w, PDF_OP_DRAW_IMAGE);
    if (const char* link = webdata_find(static_cast<const WebData*>(item->web_data), RW_WEB_LINK)) {
        const float x1 = w->request.x1, y1 = w->request.y1;
        add_link(w, link, x1 - 2, y1 - 2, x1 + points(width) + 2, y1 + points(height) + 2);
    }
}

// The document's image of a picture, loaded at its first use; 0 for none.
int picture_image(PdfWriter* w, const RwPicturePayload* payload) {
    const std::string name = payload->name != nullptr ? payload->name : "";
    for (const PdfPictureEntry& e : w->pictures) {
        if (e.name == name) return e.image;
    }
    // A picture the Windows side holds (one a stored report gave) becomes
    // plain first.
    RwPicture* rgb = picture_make_plain(payload->picture) ? picture_copy(payload->picture) : nullptr;
    int image = 0;
    if (rgb != nullptr && picture_to_rgb(rgb) == 0) {
        PdfPicture picture;
        picture.width = rgb->width;
        picture.height = rgb->height;
        picture.bytes_per_row = rgb->bytes_per_row;
        picture.rgb = rgb->pixels;
        w->request.picture = &picture;
        if (call(w, PDF_OP_LOAD_PICTURE) == 0) image = w->request.image;
        w->request.picture = nullptr;
    }
    rw_picture_free(rgb);
    if (image != 0) w->pictures.push_back({name, image});
    return image;
}

int pdf_picture(PdfWriter* w, const OutputItem* item) {
    const auto* payload = static_cast<const RwPicturePayload*>(item->payload);
    if (payload == nullptr) return 0;
    const int image = picture_image(w, payload);
    if (image == 0) return 0;
    const RwRect r = rw_item_rect(item);
    draw_image(w, item, image, r.width, r.height);
    return 0;
}

// A chart needs the chart library to become a picture; without one the
// chart prints nothing.
int pdf_graph(PdfWriter* w, const OutputItem* item) {
    const auto* payload = static_cast<const RwGraphPayload*>(item->payload);
    if (payload == nullptr || payload->name == nullptr) return 0;
    const RwRect r = rw_item_rect(item);
    const char* background = webdata_find(static_cast<const WebData*>(item->web_data), RW_WEB_BG_COLOR_NUM);
    const int transparent = background != nullptr && std::strtol(background, nullptr, 0) == 0x4000 ? 1 : 0;
    RwPicture* picture = chart_to_picture(payload->name, r.height / 10, r.width / 10, transparent);
    if (picture == nullptr) return 0;
    RwPicturePayload chart{payload->name, picture};
    const int image = picture_image(w, &chart);
    if (image != 0) draw_image(w, item, image, r.width / 10 * 10, r.height / 10 * 10);
    rw_picture_free(picture);
    return 0;
}

// The reason a font file gave no font, by file status or library code.
std::string font_file_problem(const FontFileEntry& f) {
    static const char* const kStatus[] = {"", "Cannot open file", "No file extension",
                                          "File extension not ttf, pfa, pfb or afm", "Matching .afm file not found",
                                          "Matching .pfa/.pbb file not found"};
    if (f.code == 0) return kStatus[f.status];
    switch (f.code) {
    case 4189: return "TrueType font forbids glyph embedding";
    case 4190: case 4191: case 4192: return "Invalid TrueType font format";
    case 4196: return "Invalid .pfa/pfb file format";
    case 4123: case 4127: case 4146: return "Invalid .afm file format";
    case 4117: return "Insufficient memory available";
    default: return "Unexpected libharu error " + std::to_string(f.code);
    }
}

void report_errors(PdfWriter* w) {
    for (const FontFileEntry& f : w->files) {
        if (!f.font.empty()) continue;
        const std::string text = font_file_problem(f) + ": " + f.name;
        rw_error_context(RW_SLOT_FILE, text.c_str());
        rw_error(rw_code(1, RW_CTX_FILE, kErrorLoadingFont));
    }
    static const char* const kFontUse[] = {"", "Error loading PDF font ", "Error using PDF font ",
                                           "Could not use - using default font "};
    for (const FontEntry& e : w->fonts) {
        if (e.status < 1 || e.status > 3) continue;
        const std::string text = kFontUse[e.status] + (e.has_name ? e.requested : "<Default>");
        rw_error_context(RW_SLOT_FILE, text.c_str());
        rw_error(rw_code(1, RW_CTX_FILE, kErrorResolvingFont));
    }
}

void document_info(PdfWriter* w) {
    char creator[64];
    std::snprintf(creator, sizeof creator, "Velmora ReportWriter %d.%d", 7, 0);
    w->request.info_key = 3;
    w->request.info_text = creator;
    call(w, PDF_OP_INFO);
    const char* title = nullptr;
    rw_device_query(w->device, RW_DQ_TITLE, &title);
    w->request.info_key = 5;
    w->request.info_text = title != nullptr ? title : "";
    call(w, PDF_OP_INFO);
    w->request.info_text = nullptr;
    const std::time_t now = static_cast<std::time_t>(sys_time_now());
    std::tm local{};
    localtime_r(&now, &local);
    const long offset = local.tm_gmtoff;
    const long magnitude = offset < 0 ? -offset : offset;
    const int date[9] = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                         local.tm_sec,        offset == 0 ? 'Z' : (offset < 0 ? '-' : '+'),
                         static_cast<int>(magnitude / 3600), static_cast<int>(magnitude % 3600 / 60)};
    std::memcpy(w->request.date, date, sizeof date);
    call(w, PDF_OP_DATE);
}

// The document as the library hands it out piece by piece; false on a
// library error.
bool read_document(PdfWriter* w, std::vector<uint8_t>* document) {
    std::vector<uint8_t> piece(kPieceSize);
    for (;;) {
        w->request.buffer = piece.data();
        w->request.buffer_size = kPieceSize;
        const int result = call(w, PDF_OP_NEXT_PIECE);
        const size_t n = std::min(static_cast<size_t>(std::max(w->request.buffer_size, 0)), piece.size());
        document->insert(document->end(), piece.begin(), piece.begin() + static_cast<long>(n));
        if (result == PDF_DOCUMENT_COMPLETE) return true;
        if (result != 0) return false;
    }
}

// A regular output file emptied for the report holds nothing of a document
// that could not be written whole: it is removed again (through a link, its
// target stays empty).
void discard_document(PdfWriter* w) {
    if (w->replaced_file.empty()) return;
    std::clearerr(w->stream);
    os_truncate(w->stream, 0);
    if (os_path_is_link(w->replaced_file.c_str()) == 0) std::remove(w->replaced_file.c_str());
}

// Writes the document into the output stream from its start, once the
// library has handed it out whole. False on a library error or when the
// stream does not take it whole (a full disk or device).
bool write_document(PdfWriter* w) {
    std::vector<uint8_t> document;
    bool ok = read_document(w, &document);
    // A stream that cannot seek (a pipe) takes the document where it stands.
    if (ok) std::fseek(w->stream, 0, SEEK_SET);
    if (ok && !document.empty() && std::fwrite(document.data(), 1, document.size(), w->stream) != document.size())
        ok = false;
    if (ok && std::fflush(w->stream) != 0) ok = false;
    if (!ok) discard_document(w);
    return ok;
}

int pdf_close(void** slot) {
    auto* w = static_cast<PdfWriter*>(*slot);
    *slot = nullptr;
    if (w == nullptr) return 0;
    if (w->parent != nullptr) {
        PdfWriter* p = w->parent;
        p->request = w->request;
        p->request.user = &p->request;
        p->fonts = w->fonts;
        p->files = w->files;
        p->pictures = w->pictures;
        p->font_count = w->font_count;
        p->has_content = p->has_content || w->has_content;
        delete w;
        return 0;
    }
    report_errors(w);
    document_info(w);
    bool ok = true;
    if (w->has_content) ok = write_document(w);
    call(w, PDF_OP_FREE);
    if (w->request.first_error != 0) {
        char text[96];
        if (w->request.first_detail != 0) {
            std::snprintf(text, sizeof text, "Libharu error no: %lu detail no: %lu", w->request.first_error,
                          w->request.first_detail);
        } else {
            std::snprintf(text, sizeof text, "Libharu error no: %lu", w->request.first_error);
        }
        rw_error_context(RW_SLOT_FILE, text);
        rw_error(rw_code(1, RW_CTX_FILE, kErrorLibrary));
        ok = false;
    }
    if (rw_driver_output_close(&w->own) != 0) ok = false;
    delete w;
    return ok ? 0 : -1;
}

}  // namespace

const char* rw_pdf_encoding(int charset) {
    static const char* const kIso8859[] = {"ISO8859-2", "ISO8859-3", "ISO8859-4", "ISO8859-5", "ISO8859-6",
                                           "ISO8859-7", "ISO8859-8", "ISO8859-9", "ISO8859-10"};
    static const char* const kIso8859Late[] = {"ISO8859-13", "ISO8859-14", "ISO8859-15"};
    static const char* const kWindows[] = {"CP1250", "CP1251", "CP1252", "CP1253", "CP1254",
                                           "CP1255", "CP1256", "CP1257", "CP1258"};
    if (charset >= 5 && charset <= 13) return kIso8859[charset - 5];
    if (charset >= 109 && charset <= 111) return kIso8859Late[charset - 109];
    if (charset >= 2250 && charset <= 2258) return kWindows[charset - 2250];
    return "StandardEncoding";
}

int rw_pdf_driver(RwHandle device, int op, void* arg) {
    switch (op) {
    case RW_DRV_OPEN: return pdf_open(device, static_cast<void**>(arg));
    case RW_DRV_CLOSE: return pdf_close(static_cast<void**>(arg));
    case RW_DRV_PLAIN_PICTURES2: return 1;
    default: break;
    }
    PdfWriter* w = pdf_writer_of(device);
    if (w == nullptr || arg == nullptr) return op == RW_DRV_ITEM || op == RW_DRV_BEGIN_PAGE ? 1 : 0;
    switch (op) {
    case RW_DRV_END_BAND: return rw_device_status(device, "PDF");
    case RW_DRV_BEGIN_PAGE: return pdf_begin_page(w, static_cast<const PageSettings*>(arg));
    case RW_DRV_ITEM: {
        auto* item = static_cast<OutputItem*>(arg);
        if (item->flags & RW_ITEM_TEXT) return pdf_text(w, item);
        if (item->flags & RW_ITEM_BOX) return pdf_box(w, item);
        if (item->flags & RW_ITEM_PICTURE) return pdf_picture(w, item);
        if (item->flags & RW_ITEM_CHART) return pdf_graph(w, item);
        return 0;
    }
    case RW_DRV_PREPARE_TEXT: return pdf_prepare(w, static_cast<OutputItem*>(arg));
    default: return 0;
    }
}
