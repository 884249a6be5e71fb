// Fonts through FreeType and fontconfig: each catalogue face is drawn from
// its Liberation family (Bold, Italic and Bold Italic files for weights from
// 600 and for italics). A family fontconfig does not resolve to itself ends
// the process at the first font use with one line naming it, because a
// silent substitute would change every measure.
//
// Metrics are FreeType's at the size: the ascender and minus the descender in
// whole pixels, their sum the height, the height less the pixels per em the
// internal leading, the line height less the height (at least 0) the external
// leading, the OS/2 average width scaled and rounded, the maximum advance.
// Advances are the hinted advances in whole pixels; extents add them, without
// kerning. Text is code page 1252, through the one table of platform/.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_BITMAP_H
#include FT_OUTLINE_H
#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "draw/objects.h"
#include "font/catalogue.h"
#include "platform/codepage.h"

namespace ws {

namespace {

FT_Library g_library = nullptr;
std::map<std::string, FT_Face> g_faces;  // by file

long round26(FT_Pos v) { return v >= 0 ? (v + 32) >> 6 : -((-v + 32) >> 6); }

// The file of a family's style; ends the process when the family is missing.
std::string font_file(const char* family, bool bold, bool italic) {
    static std::map<std::string, std::string> files;
    const std::string key = std::string(family) + (bold ? "/b" : "/") + (italic ? "i" : "");
    if (auto it = files.find(key); it != files.end()) return it->second;
    fonts_prepare();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    FcChar8* found_family = nullptr;
    FcChar8* file = nullptr;
    if (match == nullptr || FcPatternGetString(match, FC_FAMILY, 0, &found_family) != FcResultMatch ||
        std::strcmp(reinterpret_cast<const char*>(found_family), family) != 0 ||
        FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch) {
        std::fprintf(stderr, "winsys: the font family \"%s\" is not installed (Debian package fonts-liberation2)\n",
                     family);
        std::fflush(stderr);
        std::exit(1);
    }
    std::string path = reinterpret_cast<const char*>(file);
    FcPatternDestroy(match);
    files[key] = path;
    return path;
}

// Gives FreeType's and fontconfig's memory back at exit, so that a leak check
// sees none of theirs.
void release_fonts() {
    for (auto& [file, face] : g_faces) FT_Done_Face(face);
    g_faces.clear();
    if (g_library != nullptr) FT_Done_FreeType(g_library);
    g_library = nullptr;
    FcFini();
}

FT_Face open_face(const std::string& file) {
    if (g_library == nullptr) {
        if (FT_Init_FreeType(&g_library) != 0) return nullptr;
        std::atexit(release_fonts);
    }
    if (auto it = g_faces.find(file); it != g_faces.end()) return it->second;
    FT_Face face = nullptr;
    if (FT_New_Face(g_library, file.c_str(), 0, &face) != 0) return nullptr;
    g_faces[file] = face;
    return face;
}

struct Realized {
    const CatalogueFace* entry = nullptr;
    LOGFONTA lf{};
    FT_Face face = nullptr;
    FT_Int32 load = FT_LOAD_DEFAULT;
};

LOGFONTA font_of(const Dc* d) {
    HGDIOBJ h = d != nullptr && d->state.font != nullptr ? static_cast<HGDIOBJ>(d->state.font) : GetStockObject(SYSTEM_FONT);
    const Font* f = gdi_of<Font>(h, Kind::font);
    return f != nullptr ? f->lf : stock_font(SYSTEM_FONT);
}

// The font in force in a context, at its size.
bool realize(HDC dc, Realized* out) {
    Dc* d = gdi_of<Dc>(dc, Kind::dc);
    if (d == nullptr) return false;
    out->lf = font_of(d);
    out->entry = &face_for(out->lf);
    // The height in device pixels, through the mapping.
    int height = out->lf.lfHeight;
    if (height != 0) {
        const POINT a = lp_to_dp(d, {0, 0}), b = lp_to_dp(d, {0, std::abs(height)});
        const int pixels = std::max(1, static_cast<int>(std::labs(static_cast<long>(b.y - a.y))));
        height = height < 0 ? -pixels : pixels;
    }
    const bool bold = out->lf.lfWeight >= 600, italic = out->lf.lfItalic != 0;
    out->face = open_face(font_file(out->entry->family, bold, italic));
    if (out->face == nullptr) return false;
    const SizeRequest r = size_request(*out->entry, height);
    if (r.cell) {
        FT_Size_RequestRec request{FT_SIZE_REQUEST_TYPE_CELL, 0, static_cast<FT_Long>(r.pixels) << 6, 0, 0};
        if (FT_Request_Size(out->face, &request) != 0) return false;
    } else if (FT_Set_Pixel_Sizes(out->face, 0, static_cast<FT_UInt>(r.pixels)) != 0) {
        return false;
    }
    out->load = out->entry->raster ? (FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) : (FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL);
    return true;
}

int advance(const Realized& r, unsigned char byte) {
    if (FT_Load_Char(r.face, cp1252_to_unicode(byte), r.load) != 0) return 0;
    return static_cast<int>(round26(r.face->glyph->advance.x));
}

void metrics(const Realized& r, TEXTMETRICA* tm) {
    const FT_Size_Metrics& m = r.face->size->metrics;
    *tm = TEXTMETRICA{};
    tm->tmAscent = static_cast<LONG>(round26(m.ascender));
    tm->tmDescent = static_cast<LONG>(-round26(m.descender));
    tm->tmHeight = tm->tmAscent + tm->tmDescent;
    tm->tmInternalLeading = tm->tmHeight - m.y_ppem;
    tm->tmExternalLeading = std::max<LONG>(0, static_cast<LONG>(round26(m.height)) - tm->tmHeight);
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(r.face, FT_SFNT_OS2));
    const long units = r.face->units_per_EM > 0 ? r.face->units_per_EM : 1;
    tm->tmAveCharWidth = os2 != nullptr ? static_cast<LONG>((os2->xAvgCharWidth * static_cast<long>(m.x_ppem) + units / 2) / units)
                                        : advance(r, 'x');
    tm->tmMaxCharWidth = static_cast<LONG>(round26(m.max_advance));
    tm->tmWeight = r.lf.lfWeight != 0 ? r.lf.lfWeight : FW_NORMAL;
    tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = 0x1F;
    tm->tmBreakChar = 0x20;
    tm->tmItalic = r.lf.lfItalic;
    tm->tmUnderlined = r.lf.lfUnderline;
    tm->tmStruckOut = r.lf.lfStrikeOut;
    // The low bit set means variable pitch, as Win32 has it.
    tm->tmPitchAndFamily = static_cast<BYTE>(r.entry->family_bits | (r.entry->fixed ? 0 : 1) | (r.entry->raster ? 0 : 4));
    tm->tmCharSet = r.entry->charset;
}

// Walks text with tabs from position start: without stops a tab goes to the
// next multiple of eight average widths; one stop gives the spacing; more
// give the places (after the last, the spacing of eight average widths).
// Calls run with each stretch between tabs and where it begins; answers the
// position after the text.
int walk_tabs(const Realized& r, const TEXTMETRICA& tm, const char* text, int length, int tab_count, const int* tabs,
              int start, const std::function<void(int first, int count, int at)>& run) {
    const int spacing = tab_count == 1 && tabs != nullptr && tabs[0] > 0 ? tabs[0] : 8 * tm.tmAveCharWidth;
    int x = start, next_stop = 0, first = 0, run_x = start;
    for (int i = 0; i <= length; ++i) {
        if (i < length && text[i] != '\t') {
            x += advance(r, static_cast<unsigned char>(text[i]));
            continue;
        }
        if (run && i > first) run(first, i - first, run_x);
        if (i == length) break;
        first = i + 1;
        bool placed = false;
        if (tab_count > 1 && tabs != nullptr) {
            while (next_stop < tab_count && tabs[next_stop] <= x) ++next_stop;
            if (next_stop < tab_count) {
                x = tabs[next_stop];
                placed = true;
            }
        }
        if (!placed && spacing > 0) x = (x / spacing + 1) * spacing;
        run_x = x;
    }
    return x;
}


// The part of the device that drawing can reach: the target's surface, its
// clip region's extent, and the caller's clipping rectangle when given. Text
// is drawn only there, so that the cost of a glyph follows what can be seen
// of it and not the font's size.
RECT visible_area(const Target& t, const RECT* clip) {
    RECT area{-t.ox, -t.oy, t.width - t.ox, t.height - t.oy};
    if (t.clip != nullptr) {
        const pixman_box32_t* b = pixman_region32_extents(const_cast<pixman_region32_t*>(t.clip));
        const RECT extent{b->x1 - t.ox, b->y1 - t.oy, b->x2 - t.ox, b->y2 - t.oy};
        if (!IntersectRect(&area, &area, &extent)) return RECT{0, 0, 0, 0};
    }
    if (clip != nullptr && !IntersectRect(&area, &area, clip)) return RECT{0, 0, 0, 0};
    return area;
}

// Draws one glyph's bitmap with its top-left corner at (left, top), within
// the visible area: gray coverage c blends the text colour t over the
// destination d as (t * c + d * (255 - c) + 127) / 255; a monochrome bit puts
// the text colour.
void put_glyph(const Target& t, const FT_Bitmap& bm, int left, int top, uint32_t colour, const RECT& visible) {
    const long first_row = std::max(0L, static_cast<long>(visible.top) - top);
    const long end_row = std::min(static_cast<long>(bm.rows), static_cast<long>(visible.bottom) - top);
    const long first_col = std::max(0L, static_cast<long>(visible.left) - left);
    const long end_col = std::min(static_cast<long>(bm.width), static_cast<long>(visible.right) - left);
    for (long row = first_row; row < end_row; ++row)
        for (long col = first_col; col < end_col; ++col) {
            const int x = left + static_cast<int>(col), y = top + static_cast<int>(row);
            if (!t.in(x, y)) continue;
            const uint8_t* line = bm.buffer + row * bm.pitch;
            unsigned coverage;
            if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                coverage = (line[col / 8] >> (7 - col % 8)) & 1 ? 255 : 0;
            else
                coverage = line[col];
            if (coverage == 0) continue;
            const uint32_t d = t.at(x, y);
            uint32_t out = 0;
            for (int shift = 0; shift <= 16; shift += 8) {
                const unsigned tc = (colour >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
                out |= ((tc * coverage + dc * (255 - coverage) + 127) / 255) << shift;
            }
            t.put(x, y, out);
        }
}

// Renders the glyph just loaded (unrendered) with its pen at (pen, baseline)
// and draws what of it lies in the visible area. A glyph wholly visible is
// rendered as FreeType renders it; one partly visible has only its visible
// part rendered, pixel for pixel as the whole would be (the outline moves by
// whole pixels); one out of sight is not rendered at all.
void draw_glyph(const Target& t, FT_Face face, int pen, int baseline, uint32_t colour, const RECT& visible,
                FT_Render_Mode mode) {
    FT_GlyphSlot g = face->glyph;
    if (g->format != FT_GLYPH_FORMAT_OUTLINE) {
        if (FT_Render_Glyph(g, mode) == 0) put_glyph(t, g->bitmap, pen + g->bitmap_left, baseline - g->bitmap_top, colour, visible);
        return;
    }
    FT_BBox box;
    FT_Outline_Get_CBox(&g->outline, &box);
    // The glyph's pixels, in device coordinates, as a renderer would cover them.
    const long x0 = static_cast<long>(pen) + (box.xMin >> 6), x1 = static_cast<long>(pen) + ((box.xMax + 63) >> 6);
    const long y0 = static_cast<long>(baseline) - ((box.yMax + 63) >> 6);
    const long y1 = static_cast<long>(baseline) - (box.yMin >> 6);
    const long left = std::max(x0, static_cast<long>(visible.left)), right = std::min(x1, static_cast<long>(visible.right));
    const long top = std::max(y0, static_cast<long>(visible.top)), bottom = std::min(y1, static_cast<long>(visible.bottom));
    if (left >= right || top >= bottom) return;
    if (left == x0 && right == x1 && top == y0 && bottom == y1) {
        if (FT_Render_Glyph(g, mode) == 0) put_glyph(t, g->bitmap, pen + g->bitmap_left, baseline - g->bitmap_top, colour, visible);
        return;
    }
    // Only the visible part: the outline is moved so that the part's top-left
    // pixel is the bitmap's first, and the renderer clips to the bitmap.
    const bool mono = mode == FT_RENDER_MODE_MONO;
    FT_Bitmap part;
    FT_Bitmap_Init(&part);
    part.width = static_cast<unsigned>(right - left);
    part.rows = static_cast<unsigned>(bottom - top);
    part.pitch = mono ? static_cast<int>((part.width + 31) / 32 * 4) : static_cast<int>((part.width + 3) / 4 * 4);
    part.pixel_mode = mono ? FT_PIXEL_MODE_MONO : FT_PIXEL_MODE_GRAY;
    part.num_grays = mono ? 2 : 256;
    std::vector<uint8_t> pixels(static_cast<size_t>(part.pitch) * part.rows, 0);
    part.buffer = pixels.data();
    const FT_Pos dx = static_cast<FT_Pos>(pen - left) * 64, dy = static_cast<FT_Pos>(bottom - baseline) * 64;
    FT_Outline_Translate(&g->outline, dx, dy);
    const FT_Error error = FT_Outline_Get_Bitmap(g->library, &g->outline, &part);
    FT_Outline_Translate(&g->outline, -dx, -dy);
    if (error == 0) put_glyph(t, part, static_cast<int>(left), static_cast<int>(top), colour, visible);
}

// Calls proc for each face of the catalogue (or the named one) of the
// character set (DEFAULT_CHARSET: any), with one call per listed size of a
// raster face when every_size is set, until proc answers 0; answers proc's
// last answer, or 1 when it was not called.
int enumerate_fonts(HDC dc, const char* face, BYTE charset, bool every_size, FONTENUMPROCA proc, LPARAM data) {
    if (proc == nullptr) return 0;
    int last = 1;
    HDC probe = dc != nullptr ? dc : CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    for (const CatalogueFace& f : catalogue()) {
        if (face != nullptr && std::strcmp(face, f.name) != 0) continue;
        if (charset != DEFAULT_CHARSET && charset != f.charset) continue;
        std::vector<int> heights;
        if (!f.raster) heights.push_back(-13);
        else if (every_size) heights.assign(f.sizes.begin(), f.sizes.end());
        else heights.push_back(f.sizes.front());
        for (int& h : heights) h = f.raster ? -h : h;
        for (int height : heights) {
            ENUMLOGFONTEXA elf{};
            LOGFONTA& lf = elf.elfLogFont;
            lf.lfHeight = height;
            lf.lfWeight = FW_NORMAL;
            lf.lfCharSet = f.charset;
            lf.lfPitchAndFamily = static_cast<BYTE>((f.fixed ? FIXED_PITCH : VARIABLE_PITCH) | f.family_bits);
            std::strncpy(lf.lfFaceName, f.name, LF_FACESIZE - 1);
            std::strncpy(reinterpret_cast<char*>(elf.elfFullName), f.name, LF_FULLFACESIZE - 1);
            std::strncpy(reinterpret_cast<char*>(elf.elfStyle), "Regular", LF_FACESIZE - 1);
            std::strncpy(reinterpret_cast<char*>(elf.elfScript), f.charset == OEM_CHARSET ? "OEM/DOS" : "Western",
                         LF_FACESIZE - 1);
            NEWTEXTMETRICEXA ntm{};
            HFONT font = CreateFontIndirectA(&lf);
            HGDIOBJ old = SelectObject(probe, font);
            GetTextMetricsA(probe, &ntm.ntmTm.tm);
            SelectObject(probe, old);
            DeleteObject(font);
            ntm.ntmTm.ntmSizeEM = static_cast<UINT>(ntm.ntmTm.tm.tmHeight - ntm.ntmTm.tm.tmInternalLeading);
            ntm.ntmTm.ntmCellHeight = static_cast<UINT>(ntm.ntmTm.tm.tmHeight);
            ntm.ntmTm.ntmAvgWidth = static_cast<UINT>(ntm.ntmTm.tm.tmAveCharWidth);
            last = proc(&elf.elfLogFont, &ntm.ntmTm.tm, f.raster ? RASTER_FONTTYPE : TRUETYPE_FONTTYPE, data);
            if (last == 0) break;
        }
        if (last == 0) break;
    }
    if (probe != dc) DeleteDC(probe);
    return last;
}

}  // namespace

void fonts_prepare() {
    static std::once_flag once;
    std::call_once(once, [] { FcInit(); });
}

}  // namespace ws

using namespace ws;

extern "C" {

HFONT CreateFontIndirectA(const LOGFONTA* font) {
    if (font == nullptr) return nullptr;
    auto f = std::make_unique<Font>();
    f->lf = *font;
    f->lf.lfFaceName[LF_FACESIZE - 1] = '\0';
    return gdi_add<HFONT>(std::move(f));
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strike_out, DWORD charset, DWORD out_precision, DWORD clip_precision, DWORD quality,
                  DWORD pitch_and_family, LPCSTR face) {
    LOGFONTA lf{height, width, escapement, orientation, weight, static_cast<BYTE>(italic), static_cast<BYTE>(underline),
                static_cast<BYTE>(strike_out), static_cast<BYTE>(charset), static_cast<BYTE>(out_precision),
                static_cast<BYTE>(clip_precision), static_cast<BYTE>(quality), static_cast<BYTE>(pitch_and_family), {}};
    if (face != nullptr) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectA(&lf);
}

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* out) {
    Realized r;
    if (out == nullptr || !realize(dc, &r)) return FALSE;
    metrics(r, out);
    return TRUE;
}

int GetTextFaceA(HDC dc, int size, LPSTR out) {
    Dc* d = gdi_of<Dc>(dc, Kind::dc);
    if (d == nullptr) return 0;
    const char* name = face_for(font_of(d)).name;
    if (out == nullptr || size <= 0) return static_cast<int>(std::strlen(name)) + 1;
    std::strncpy(out, name, static_cast<size_t>(size) - 1);
    out[size - 1] = '\0';
    return static_cast<int>(std::strlen(out));
}

BOOL GetCharWidth32A(HDC dc, UINT first, UINT last, int* out) {
    Realized r;
    if (out == nullptr || first > last || last > 0xFF || !realize(dc, &r)) return FALSE;
    for (UINT c = first; c <= last; ++c) out[c - first] = advance(r, static_cast<unsigned char>(c));
    return TRUE;
}

BOOL GetCharWidthA(HDC dc, UINT first, UINT last, int* out) { return GetCharWidth32A(dc, first, last, out); }

BOOL GetCharABCWidthsA(HDC, UINT, UINT, ABC*) {
    // Callers take their overhang path.
    return FALSE;
}

BOOL GetTextExtentExPointA(HDC dc, LPCSTR text, int length, int max_extent, int* fit, int* dx, LPSIZE out) {
    Realized r;
    if (text == nullptr || length < 0 || !realize(dc, &r)) return FALSE;
    TEXTMETRICA tm;
    metrics(r, &tm);
    int width = 0, fitted = 0;
    for (int i = 0; i < length; ++i) {
        width += advance(r, static_cast<unsigned char>(text[i]));
        if (dx != nullptr) dx[i] = width;
        if (width <= max_extent) fitted = i + 1;
    }
    if (fit != nullptr) *fit = fitted;
    if (out != nullptr) *out = {width, tm.tmHeight};
    return TRUE;
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, LPSIZE out) {
    return GetTextExtentExPointA(dc, text, length, 0, nullptr, nullptr, out);
}

BOOL GetTextExtentPointA(HDC dc, LPCSTR text, int length, LPSIZE out) {
    return GetTextExtentPoint32A(dc, text, length, out);
}

DWORD GetTabbedTextExtentA(HDC dc, LPCSTR text, int length, int tab_count, const int* tabs) {
    Realized r;
    if (text == nullptr || length < 0 || !realize(dc, &r)) return 0;
    TEXTMETRICA tm;
    metrics(r, &tm);
    const int width = walk_tabs(r, tm, text, length, tab_count, tabs, 0, nullptr);
    return MAKELONG(static_cast<WORD>(width), static_cast<WORD>(tm.tmHeight));
}

LONG TabbedTextOutA(HDC dc, int x, int y, LPCSTR text, int count, int tab_count, const int* tabs, int tab_origin) {
    Realized r;
    if (text == nullptr || count < 0 || !realize(dc, &r)) return 0;
    TEXTMETRICA tm;
    metrics(r, &tm);
    // Stops are measured from the tab origin; each run between tabs is drawn
    // where the walk puts it.
    const int start = x - tab_origin;
    const int end = walk_tabs(r, tm, text, count, tab_count, tabs, start, [&](int first, int length, int at) {
        ExtTextOutA(dc, tab_origin + at, y, 0, nullptr, text + first, static_cast<UINT>(length), nullptr);
    });
    return MAKELONG(static_cast<WORD>(end - start), static_cast<WORD>(tm.tmHeight));
}

UINT SetTextAlign(HDC dc, UINT align) {
    Dc* d = gdi_of<Dc>(dc, Kind::dc);
    if (d == nullptr) return 0xFFFFFFFF;
    std::swap(d->state.text_align, align);
    return align;
}

UINT GetTextAlign(HDC dc) {
    Dc* d = gdi_of<Dc>(dc, Kind::dc);
    return d != nullptr ? d->state.text_align : 0xFFFFFFFF;
}

BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const int* dx) {
    if (count <= 0x7FFF && (text != nullptr || count == 0) &&
        meta_text(dc, x, y, options, rect, text, static_cast<int>(count), dx))
        return TRUE;
    Realized r;
    Target t;
    if ((text == nullptr && count > 0) || !realize(dc, &r) || !dc_target(dc, &t)) return FALSE;
    Dc* d = t.dc;
    TEXTMETRICA tm;
    metrics(r, &tm);
    std::vector<int> advances;
    int width = 0;
    for (UINT i = 0; i < count; ++i) {
        advances.push_back(dx != nullptr ? dx[i] : advance(r, static_cast<unsigned char>(text[i])));
        width += advances.back();
    }
    const UINT align = d->state.text_align;
    POINT at = (align & TA_UPDATECP) ? d->state.position : POINT{x, y};
    const POINT p = lp_to_dp(d, at);
    int left = p.x;
    if ((align & TA_CENTER) == TA_CENTER) left -= width / 2;
    else if (align & TA_RIGHT) left -= width;
    int baseline = p.y + tm.tmAscent;
    if ((align & TA_BASELINE) == TA_BASELINE) baseline = p.y;
    else if (align & TA_BOTTOM) baseline = p.y - tm.tmDescent;
    const RECT device_rect = rect != nullptr ? rect_to_dp(d, *rect) : RECT{0, 0, 0, 0};
    const uint32_t back = colour_pixel(d, d->state.back_colour);
    const RECT surface = visible_area(t, nullptr);
    auto fill_back = [&](RECT area) {
        if (!IntersectRect(&area, &area, &surface)) return;
        for (int yy = area.top; yy < area.bottom; ++yy)
            for (int xx = area.left; xx < area.right; ++xx) t.put(xx, yy, back);
    };
    if ((options & ETO_OPAQUE) && rect != nullptr) fill_back(device_rect);
    if (d->state.back_mode == OPAQUE) {
        RECT cell{left, baseline - tm.tmAscent, left + width, baseline + tm.tmDescent};
        if ((options & ETO_CLIPPED) && rect != nullptr) IntersectRect(&cell, &cell, &device_rect);
        fill_back(cell);
    }
    const uint32_t colour = colour_pixel(d, d->state.text_colour);
    const RECT* clip = (options & ETO_CLIPPED) && rect != nullptr ? &device_rect : nullptr;
    const RECT visible = visible_area(t, clip);
    const FT_Render_Mode mode = FT_LOAD_TARGET_MODE(r.load) == FT_RENDER_MODE_MONO ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL;
    int pen = left;
    for (UINT i = 0; i < count && !IsRectEmpty(&visible); ++i) {
        if (FT_Load_Char(r.face, cp1252_to_unicode(static_cast<unsigned char>(text[i])), r.load) == 0)
            draw_glyph(t, r.face, pen, baseline, colour, visible, mode);
        pen += advances[i];
    }
    // Underline and strike-out: solid lines of the face's underline thickness.
    const FT_Fixed scale = r.face->size->metrics.y_scale;
    const int thickness = std::max(1, static_cast<int>(round26(FT_MulFix(r.face->underline_thickness, scale))));
    auto bar = [&](int top) {
        RECT line{left, top, left + width, top + thickness};
        if (!IntersectRect(&line, &line, &visible)) return;
        for (int yy = line.top; yy < line.bottom; ++yy)
            for (int xx = line.left; xx < line.right; ++xx) t.put(xx, yy, colour);
    };
    if (r.lf.lfUnderline) bar(baseline - static_cast<int>(round26(FT_MulFix(r.face->underline_position, scale))) - thickness / 2);
    if (r.lf.lfStrikeOut) {
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(r.face, FT_SFNT_OS2));
        const long position = os2 != nullptr ? round26(FT_MulFix(os2->yStrikeoutPosition, scale)) : tm.tmAscent / 3;
        bar(baseline - static_cast<int>(position));
    }
    if (align & TA_UPDATECP) d->state.position.x = at.x + width;
    winsys::PaintCall call;
    call.what = "text";
    call.rect = {left, baseline - tm.tmAscent, left + width, baseline + tm.tmDescent};
    call.colour = colour_of(colour);
    call.text.assign(text != nullptr ? text : "", count);
    call.at = at;
    call.face = r.entry->name;
    call.font_height = tm.tmHeight;
    call.weight = tm.tmWeight;
    call.back_colour = colour_of(back);
    call.back_mode = d->state.back_mode;
    log_entry(d, call);
    return TRUE;
}

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count) {
    if (count < 0) return FALSE;
    return ExtTextOutA(dc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

BOOL TranslateCharsetInfo(DWORD* source, CHARSETINFO* out, DWORD flags) {
    if (out == nullptr || flags != TCI_SRCCODEPAGE) return FALSE;
    if (reinterpret_cast<uintptr_t>(source) != 1252) return FALSE;
    *out = CHARSETINFO{};
    out->ciCharset = ANSI_CHARSET;
    out->ciACP = 1252;
    out->fs.fsCsb[0] = 1;
    return TRUE;
}

int EnumFontFamiliesA(HDC dc, LPCSTR family, FONTENUMPROCA proc, LPARAM data) {
    return enumerate_fonts(dc, family, DEFAULT_CHARSET, false, proc, data);
}

int EnumFontsA(HDC dc, LPCSTR face, FONTENUMPROCA proc, LPARAM data) {
    return enumerate_fonts(dc, face, DEFAULT_CHARSET, face != nullptr, proc, data);
}

int EnumFontFamiliesExA(HDC dc, const LOGFONTA* font, FONTENUMPROCA proc, LPARAM data, DWORD) {
    if (font == nullptr) return 0;
    const bool all = font->lfFaceName[0] == '\0';
    std::string face(font->lfFaceName, strnlen(font->lfFaceName, LF_FACESIZE));
    return enumerate_fonts(dc, all ? nullptr : face.c_str(), font->lfCharSet, false, proc, data);
}

}  // extern "C"
