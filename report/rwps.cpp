// The PostScript driver: a report as a DSC-structured PostScript document.
//
// The document is a fixed header, the prolog procedures below, the optional
// prolog file "rwprolog.ps" from the application's libraries, the device's
// init string, then one page description per page and the trailer. Texts are
// placed through prolog procedures that align the texts of one band against
// each other when the band ends ("jline"); the edges of boxes and rules are
// collected into one path that is stroked when the page ends; pictures are
// grey 8-bit images; charts are embedded EPS files.
//
// Coordinates: items come in twips; the document uses points (twips / 20)
// with the vertical axis flipped (y = page height - twips / 20). Numbers with
// a fraction are written with two decimals and a period whatever the
// locale: they are formatted from integers here, never through the C
// library's locale-dependent conversions.
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/libscreen.h"
#include "foundation/osfile.h"
#include "report/rwdevice.h"
#include "report/rwdriver.h"
#include "report/rwerror.h"
#include "report/rwfiles.h"
#include "report/rwpicture.h"
#include "report/rwservice.h"
#include "sm_alloc.h"
#include "sm_date.h"

namespace {

constexpr int kPostScriptFamily = 2;
constexpr int kFontIsBold = 0x4;
constexpr int kFontIsItalic = 0x8;
constexpr int kDefaultPageHeight = 792;   // points, until the first page
constexpr int kPsDefaultMargin = 250;     // thousandths of an inch
constexpr const char* kPsDefaultFont = "Courier";
constexpr const char* kDateFormat = "y%0m/%0d/%4y %0h:%0M:%0s";
constexpr const char* kProlog = "rwprolog.ps";

// The procedures every document defines. Operands of the placing procedures,
// bottom of the stack first: hpos vpos tc1 tc2 tw string underline visible
// font size. A band's texts leave deferred entries on the operand stack
// ("tc1 tc2 width false", or the ten operands and true for a text floating
// right) that jline works off when the band ends; y1, y2 and off record the
// horizontal offset already used in each vertical range of the band.
constexpr const char* kProcedures =
    // The texts are the runtime's code page 1252 (the PDF's WinAnsiEncoding):
    // every font is used re-encoded with it, made once per font name.
    "/rwwinansi ISOLatin1Encoding 256 array copy def\n"
    "rwwinansi 39 /quotesingle put rwwinansi 96 /grave put\n"
    "rwwinansi 128 [/Euro /.notdef /quotesinglbase /florin /quotedblbase /ellipsis /dagger /daggerdbl\n"
    "  /circumflex /perthousand /Scaron /guilsinglleft /OE /.notdef /Zcaron /.notdef /.notdef /quoteleft\n"
    "  /quoteright /quotedblleft /quotedblright /bullet /endash /emdash /tilde /trademark /scaron\n"
    "  /guilsinglright /oe /.notdef /zcaron /Ydieresis] putinterval\n"
    "/rwfonts 32 dict def\n"
    "/rwkey { dup length 4 add string dup 0 (rwW-) putinterval dup 4 4 -1 roll putinterval cvn } bind def\n"
    "/rwfindfont { dup rwfonts exch known { rwfonts exch get } {\n"
    "  dup findfont dup length dict begin { 1 index /FID ne { def } { pop pop } ifelse } forall\n"
    "  /Encoding rwwinansi def currentdict end\n"
    "  1 index 64 string cvs rwkey exch definefont\n"
    "  dup 3 -1 roll exch rwfonts 3 1 roll put } ifelse } bind def\n"
    "/rwfontinfo { currentfont /FontInfo known { currentfont /FontInfo get 2 index known\n"
    "  { pop currentfont /FontInfo get exch get } { exch pop } ifelse } { exch pop } ifelse } bind def\n"
    "/ushow { dup stringwidth pop currentpoint gsave newpath moveto\n"
    "  /UnderlineThickness 50 rwfontinfo 12 mul 1000 div setlinewidth\n"
    "  0 /UnderlinePosition -100 rwfontinfo 12 mul 1000 div rmoveto\n"
    "  0 rlineto stroke grestore show } bind def\n"
    "/tshow { 0 gt { ushow } { show } ifelse } bind def\n"
    "/sshow { 0 gt { tshow } { pop pop } ifelse } bind def\n"
    "/is_inside { 2 index ge 3 1 roll ge and } bind def\n"
    "/set_st_off { /sw exch def /sc2 exch def /sc1 exch def /sfound false def\n"
    "  0 1 ind 1 sub { /si exch def\n"
    "    y1 si get sc1 sc2 is_inside y2 si get sc1 sc2 is_inside and\n"
    "    { y1 si sc1 put y2 si sc2 put off si sw put /sfound true def } if } for\n"
    "  sfound not ind 255 lt and\n"
    "  { y1 ind sc1 put y2 ind sc2 put off ind sw put /ind ind 1 add def } if } bind def\n"
    "/get_st_off { /gc2 exch def /gc1 exch def /gbest null def\n"
    "  0 1 ind 1 sub { /gi exch def\n"
    "    gc1 y1 gi get y2 gi get is_inside gc2 y1 gi get y2 gi get is_inside or\n"
    "    { gbest null eq { /gbest off gi get def }\n"
    "      { off gi get gbest lt { /gbest off gi get def } if } ifelse } if } for\n"
    "  gbest null eq { 0 } { gbest } ifelse } bind def\n"
    "/rwargs { /a_size exch def /a_font exch def /a_vis exch def /a_ul exch def /a_str exch def\n"
    "  /a_tw exch def /a_tc2 exch def /a_tc1 exch def /a_vpos exch def /a_hpos exch def\n"
    "  a_font rwfindfont a_size scalefont setfont\n"
    "  /a_rem a_tw a_str stringwidth pop sub def } bind def\n"
    "/rwdefer { a_tc1 a_tc2 3 -1 roll false /rstack rstack 1 add def } bind def\n"
    "/fmvto { rwargs a_hpos a_vpos moveto a_tc1 a_tc2 0 set_st_off 0 rwdefer } bind def\n"
    "/cmvto { rwargs a_hpos a_rem 2 div add a_vpos moveto a_str a_ul a_vis sshow\n"
    "  a_tc1 a_tc2 0 set_st_off 0 rwdefer } bind def\n"
    "/rmvto { rwargs a_hpos a_rem add a_vpos moveto a_str a_ul a_vis sshow\n"
    "  a_tc1 a_tc2 0 set_st_off 0 rwdefer } bind def\n"
    "/nmvto { rwargs a_hpos a_vpos moveto a_str a_ul a_vis sshow\n"
    "  a_tc1 a_tc2 a_rem set_st_off a_rem rwdefer } bind def\n"
    "/lmvto { rwargs a_tc1 a_tc2 get_st_off /a_off exch def\n"
    "  a_hpos a_off sub a_vpos moveto a_str a_ul a_vis sshow\n"
    "  a_tc1 a_tc2 a_rem a_off add set_st_off a_rem a_off add rwdefer } bind def\n"
    "/pushrstack { true /rstack rstack 1 add def } bind def\n"
    "/poprstack { rstack {\n"
    "    { rwargs a_tc1 a_tc2 get_st_off /a_off exch def\n"
    "      a_hpos a_rem add a_off add a_vpos moveto a_str a_ul a_vis sshow\n"
    "      a_tc1 a_tc2 a_rem a_off add set_st_off }\n"
    "    { set_st_off } ifelse } repeat /rstack 0 def } bind def\n"
    "/jline { /ind 0 def poprstack /ind 0 def } bind def\n"
    "/dummypic { 2 2 8 [2 0 0 -2 0 0] {<7090A0C0>} image } bind def\n"
    "/readstring { currentfile exch readhexstring pop } bind def\n";

struct PsWriter {
    RwHandle device = 0;
    std::FILE* stream = nullptr;  // the own output's or the parent's
    RwDriverOutput own;           // the output of its own, when it has one
    int page_height = kDefaultPageHeight;
    int pages = 0;
    PsWriter* parent = nullptr;
    bool failed = false;
};

PsWriter* ps_writer_of(RwHandle device) {
    void* data = nullptr;
    rw_device_query(device, RW_DQ_DRIVER_DATA, &data);
    return static_cast<PsWriter*>(data);
}

bool ps_put(PsWriter* w, const std::string& text) {
    if (text.empty()) return !w->failed;
    if (w->stream == nullptr || std::fwrite(text.data(), 1, text.size(), w->stream) != text.size()) w->failed = true;
    return !w->failed;
}

// Hundredths as a number with two decimals.
std::string hundredths(long long value) {
    const bool negative = value < 0;
    const unsigned long long v = negative ? static_cast<unsigned long long>(-value) : static_cast<unsigned long long>(value);
    char text[48];
    std::snprintf(text, sizeof text, "%s%llu.%02llu", negative ? "-" : "", v / 100, v % 100);
    return text;
}

// Twips as points with two decimals.
std::string ps_points(long long twips) { return hundredths(twips * 5); }
// A flipped vertical position (twips from the page top) in points.
std::string flipped(const PsWriter* w, long long twips) { return hundredths(w->page_height * 100LL - twips * 5); }

// Fills unset page values: quarter-inch margins, a letter page.
void ps_page_defaults(RwHandle device) {
    PageSettings* g = nullptr;
    rw_device_query(device, RW_DQ_PAGE, &g);
    if (g == nullptr) return;
    rw_page_default_margins(g, kPsDefaultMargin, RW_UNIT_INCHES);
    const struct {
        int32_t PageSettings::*length;
        int shift;
        int thousandths;
    } sizes[] = {{&PageSettings::width, RW_UNITS_WIDTH, 8500}, {&PageSettings::height, RW_UNITS_HEIGHT, 11000}};
    for (const auto& s : sizes) {
        if (g->*s.length != -1) continue;
        g->*s.length = s.thousandths;
        g->unit_flags = (g->unit_flags & ~(3 << s.shift)) | (RW_UNIT_INCHES << s.shift);
    }
}

void ps_writer_free(PsWriter* w) {
    rw_driver_output_discard(&w->own);
    delete w;
}

int ps_open(RwHandle device, void** slot) {
    auto* w = new PsWriter;
    w->device = device;
    void* parent = nullptr;
    rw_device_query(device, RW_DQ_PARENT_DATA, &parent);
    if (rw_driver_output_open(device, &w->own) != 0) {
        w->stream = w->own.stream;
    } else if (parent != nullptr && static_cast<PsWriter*>(parent)->stream != nullptr) {
        auto* p = static_cast<PsWriter*>(parent);
        w->parent = p;
        w->stream = p->stream;
        w->pages = p->pages;
        w->page_height = p->page_height;
    } else {
        // No printer of its own: a spool file for the default printer.
        rw_driver_output_default(&w->own);
        w->stream = w->own.stream;
    }
    if (w->stream == nullptr) {
        ps_writer_free(w);
        *slot = nullptr;
        return 1;
    }
    ps_page_defaults(device);
    *slot = w;
    return 0;
}

// Copies the prolog file of the application's libraries, when there is one.
void copy_prolog_file(PsWriter* w) {
    char* temp = lib_member_extract_binary(kProlog);
    if (temp == nullptr) return;
    if (std::FILE* in = sys_fopen(temp, SYS_FOPEN_R)) {
        char line[81];
        while (std::fgets(line, sizeof line, in) != nullptr) ps_put(w, line);
        std::fclose(in);
    }
    std::remove(temp);
    sm_ffree(temp);
}

void document_header(PsWriter* w) {
    const char* title = nullptr;
    rw_device_query(w->device, RW_DQ_TITLE, &title);
    const char* date = sm_sdtime(kDateFormat);
    std::string header = "%!PS-Adobe-\n%%Creator: Velmora ReportWriter 7.0\n%%CreationDate: ";
    header += date != nullptr ? date : "";
    header += "\n%%Title: ";
    header += title != nullptr && *title != '\0' ? title : "Untitled";
    header += "\n%%Pages: (atend)\n%%EndComments\n";
    ps_put(w, header);
}

int ps_begin_page(PsWriter* w, const PageSettings* g) {
    if (w->pages == 0 && w->parent == nullptr) {
        document_header(w);
        ps_put(w, kProcedures);
        copy_prolog_file(w);
        ps_put(w, "%%EndProlog\n");
        ps_put(w, rw_device_string(w->device, RW_DQ_INIT, RW_DQ_INIT_LENGTH));
    }
    w->pages += 1;
    w->page_height = g->height / 20;
    char text[96];
    std::snprintf(text, sizeof text, "%%%%Page: %d %d\n", w->pages, w->pages);
    ps_put(w, text);
    ps_put(w, "/context save def\n/rstack 0 def\n/ind 0 def\n/y1 255 array def\n/y2 255 array def\n"
           "/off 255 array def\n1 1 scale\n");
    if (g->orientation == 1) {
        std::snprintf(text, sizeof text, "%d 0 translate\n90 rotate\n", w->page_height);
        ps_put(w, text);
    }
    const int left = g->left > 0 ? g->left : 0;
    const int top = g->top > 0 ? g->top : 0;
    ps_put(w, ps_points(left) + " " + ps_points(-top) + " translate\n");
    return w->failed ? 1 : 0;
}

int ps_end_page(PsWriter* w) {
    ps_put(w, "0.25 setlinewidth stroke\nshowpage context restore\n");
    return w->failed ? 1 : 0;
}

// Escapes backslashes and parentheses for a PostScript string.
std::string ps_string(const char* text) {
    std::string out;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '\\' || *p == '(' || *p == ')') out += '\\';
        out += *p;
    }
    return out;
}

int ps_text(PsWriter* w, const OutputItem* item) {
    const auto* run = static_cast<const TextRun*>(item->payload);
    if (run == nullptr || run->text == nullptr) return 0;
    const RwRect r = rw_item_rect(item);
    const long long band = rw_device_position(w->device);
    const long long s = run->size > 0 ? run->size : 240;
    const long long vpos = w->page_height - ((band + r.y + (r.height - s * 12 / 10) / 2) / 20 + s / 20);
    long long hpos = r.x / 20;
    const int placement = item->placement;
    if (placement < RW_PLACE_FLOAT_LEFT || placement > RW_PLACE_RIGHT) hpos += 1LL * item->offset * item->hscale / 20;
    const char* procedure = "nmvto";
    switch (placement) {
    case RW_PLACE_FLOAT_LEFT: procedure = "lmvto"; break;
    case RW_PLACE_FLOAT_RIGHT: procedure = "pushrstack"; break;
    case RW_PLACE_CENTRE: procedure = "cmvto"; break;
    case RW_PLACE_RIGHT: procedure = "rmvto"; break;
    default: procedure = (run->flags & RW_RUN_SPACE_USED) ? "fmvto" : "nmvto"; break;
    }
    std::string font = run->font_name != nullptr && *run->font_name != '\0' ? run->font_name : "";
    if (font.empty()) {
        const char* device_font = nullptr;
        rw_device_query(w->device, RW_DQ_FONT_NAME, &device_font);
        font = device_font != nullptr && *device_font != '\0' ? device_font : kPsDefaultFont;
    }
    for (char& c : font) {
        if (c == ' ') c = '-';
    }
    const int underline = ((run->flags >> 4) & 3) == 1 ? 1 : 0;
    const int visible = (run->flags & RW_RUN_NO_DRAW) == 0 ? 1 : 0;
    char numbers[160];
    std::snprintf(numbers, sizeof numbers, "%lld %lld %d %d %d", hpos, vpos, r.y, r.y + r.height, r.width / 20);
    std::string line = numbers;
    line += " (" + ps_string(run->text) + ") " + std::to_string(underline) + " " + std::to_string(visible);
    line += " /" + font + " " + std::to_string(s / 20) + " " + procedure + "\n";
    ps_put(w, line);
    return w->failed ? 1 : 0;
}

int ps_segment(int x, int y, int length, int horizontal, void* data) {
    auto* w = static_cast<PsWriter*>(data);
    const int x2 = horizontal ? x + length : x;
    const int y2 = horizontal ? y : y + length;
    ps_put(w, ps_points(x) + " " + flipped(w, y) + " moveto\n" + ps_points(x2) + " " + flipped(w, y2) + " lineto\n");
    return w->failed ? 1 : 0;
}

int ps_picture(PsWriter* w, const OutputItem* item) {
    const auto* payload = static_cast<const RwPicturePayload*>(item->payload);
    const RwRect r = rw_item_rect(item);
    const long long top = rw_device_position(w->device) + r.y;
    ps_put(w, "gsave\n" + ps_points(r.x) + " " + flipped(w, top) + " translate\n" + ps_points(r.width) + " " +
               ps_points(r.height) + " scale\n");
    ps_put(w, picture_ps_data(payload != nullptr ? payload->picture : nullptr));
    ps_put(w, "\ngrestore\n");
    return w->failed ? 1 : 0;
}

// The chart as EPS placed in the item's rectangle: the chart library's EPS
// draws inside 150..2400 by 862..2438. A chart without a file draws nothing.
int ps_graph(PsWriter* w, OutputItem* item) {
    auto* payload = static_cast<RwGraphPayload*>(item->payload);
    if (payload == nullptr) return 0;
    chart_convert(payload, 0);
    if (payload->name == nullptr) return 0;
    std::FILE* eps = sys_fopen(payload->name, SYS_FOPEN_R);
    if (eps == nullptr) return 0;
    const RwRect r = rw_item_rect(item);
    const long long top = rw_device_position(w->device) + r.y;
    ps_put(w, "gsave\n/xs " + ps_points(r.width) + " 2400 150 sub div def\n/ys " + ps_points(r.height) +
               " 2438 862 sub div def\nxs ys scale 150 neg 862 neg translate\n" + ps_points(r.x) + " xs div " +
               flipped(w, top) + " " + ps_points(r.height) + " sub ys div translate\n");
    std::string line;
    int number = 0;
    for (int c = std::fgetc(eps); c != EOF; c = std::fgetc(eps)) {
        line += static_cast<char>(c);
        if (c != '\n') continue;
        if (++number >= 7) {
            if (line.find("showpage") != std::string::npos) break;
            ps_put(w, line);
        }
        line.clear();
    }
    if (!line.empty() && number + 1 >= 7 && line.find("showpage") == std::string::npos) ps_put(w, line);
    std::fclose(eps);
    std::remove(payload->name);
    ps_put(w, "\ngrestore\n");
    return w->failed ? 1 : 0;
}

int ps_item(RwHandle device, PsWriter* w, OutputItem* item) {
    int result = 0;
    if (item->flags & RW_ITEM_TEXT) {
        result = ps_text(w, item);
    } else if (item->flags & RW_ITEM_BOX) {
        rw_box_segments(item, rw_device_position(device), ps_segment, w);
        result = w->failed ? 1 : 0;
    } else if (item->flags & RW_ITEM_PICTURE) {
        result = ps_picture(w, item);
    } else if (item->flags & RW_ITEM_CHART) {
        result = ps_graph(w, item);
    }
    if (result != 0) return result;
    return rw_device_status(device, "Postscript");
}

// The run's font for PostScript: resolved through the font family, then
// named with "-Bold", "-Italic" or "-BoldItalic" when the style asks for
// what the chosen face is not already.
int ps_prepare(RwHandle device, OutputItem* item) {
    auto* run = static_cast<TextRun*>(item->payload);
    if (run == nullptr) return 0;
    const int face = rw_device_font(device, run, kPostScriptFamily);
    const bool bold = (run->flags & 3) == 1 && (face < 0 || !(face & kFontIsBold));
    const bool italic = ((run->flags >> 2) & 3) == 1 && (face < 0 || !(face & kFontIsItalic));
    if (!bold && !italic) return 0;
    std::string name = run->font_name != nullptr && *run->font_name != '\0' ? run->font_name : "";
    if (name.empty()) {
        const char* device_font = nullptr;
        rw_device_query(device, RW_DQ_FONT_NAME, &device_font);
        name = device_font != nullptr && *device_font != '\0' ? device_font : kPsDefaultFont;
    }
    name += "-";
    if (bold) name += "Bold";
    if (italic) name += "Italic";
    char* copy = rw_strndup(name.c_str(), -1);
    if (copy == nullptr) return 0;
    rw_free(run->font_name);
    run->font_name = copy;
    return 0;
}

int ps_close(RwHandle device, void** slot) {
    auto* w = static_cast<PsWriter*>(*slot);
    *slot = nullptr;
    if (w == nullptr) return 0;
    const std::string reset = rw_device_string(device, RW_DQ_RESET, RW_DQ_RESET_LENGTH);
    const bool reset_written = ps_put(w, reset);
    if (w->parent != nullptr) {
        w->parent->pages = w->pages;
        w->stream = nullptr;
    } else {
        if (w->pages > 0) {
            ps_put(w, "0.25 setlinewidth stroke\nshowpage context restore\n%%Trailer\n%%Pages: " +
                       std::to_string(w->pages) + "\n%%EOF\n");
        }
        // The document's end, and the last buffer flushed by the close,
        // must reach the file as the reset string must.
        if (w->own.stream != nullptr && rw_driver_output_close(&w->own) != 0) w->failed = true;
        w->stream = nullptr;
    }
    const bool failed = !reset_written || w->failed;
    ps_writer_free(w);
    return failed ? 1 : 0;
}

}  // namespace

int rw_postscript_driver(RwHandle device, int op, void* arg) {
    switch (op) {
    case RW_DRV_OPEN: return ps_open(device, static_cast<void**>(arg));
    case RW_DRV_CLOSE: return ps_close(device, static_cast<void**>(arg));
    default: break;
    }
    PsWriter* w = ps_writer_of(device);
    if (w == nullptr || arg == nullptr) return op >= RW_DRV_END_BAND && op <= RW_DRV_ITEM ? 1 : 0;
    switch (op) {
    case RW_DRV_END_BAND: ps_put(w, "jline\n"); return w->failed ? 1 : 0;
    case RW_DRV_END_PAGE: return ps_end_page(w);
    case RW_DRV_BEGIN_PAGE: return ps_begin_page(w, static_cast<const PageSettings*>(arg));
    case RW_DRV_ITEM: return ps_item(device, w, static_cast<OutputItem*>(arg));
    case RW_DRV_PREPARE_TEXT: return ps_prepare(device, static_cast<OutputItem*>(arg));
    default: return 0;
    }
}
