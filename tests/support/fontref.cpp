// Reference font figures through FreeType and fontconfig; see fontref.h.
#include "support/fontref.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>

namespace {

// Rounds FreeType's 26.6 fixed-point values to the nearest whole pixel, halves away from zero: 96
// (1.5 pixels) gives (96 + 32) >> 6 = 2, and -96 gives -2. Negative values are mirrored first,
// since adding 32 and shifting directly would turn -96 into -1.
long whole(FT_Pos v) { return v >= 0 ? (v + 32) >> 6 : -((-v + 32) >> 6); }

std::string file_of(const FontRefRequest& r) {
    FcPattern* p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(r.family.c_str()));
    FcPatternAddInteger(p, FC_WEIGHT, r.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(p, FC_SLANT, r.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult result = FcResultNoMatch;
    FcPattern* m = FcFontMatch(nullptr, p, &result);
    FcPatternDestroy(p);
    std::string path;
    FcChar8* family = nullptr;
    FcChar8* file = nullptr;
    // Fontconfig answers with the closest font it has even when the family is not installed, so
    // the match counts only when its family name equals the requested one exactly. Otherwise the
    // path stays empty and open_sized gives up.
    if (m != nullptr && FcPatternGetString(m, FC_FAMILY, 0, &family) == FcResultMatch &&
        r.family == reinterpret_cast<const char*>(family) && FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch)
        path = reinterpret_cast<const char*>(file);
    // The strings fetched above belong to the pattern, so the path had to be copied before this.
    if (m != nullptr) FcPatternDestroy(m);
    return path;
}

}  // namespace

namespace {

// Opens the request's face at its size; null when it cannot.
FT_Face open_sized(FT_Library library, const FontRefRequest& request) {
    const std::string path = file_of(request);
    FT_Face face = nullptr;
    if (path.empty() || FT_New_Face(library, path.c_str(), 0, &face) != 0) return nullptr;
    bool ok;
    if (request.cell) {
        // The height is passed in 26.6 units, so 13 pixels become 832. The zero width takes the
        // height's scale, and the zero resolutions mean the size is already in pixels.
        FT_Size_RequestRec size{FT_SIZE_REQUEST_TYPE_CELL, 0, static_cast<FT_Long>(request.pixels) << 6, 0, 0};
        ok = FT_Request_Size(face, &size) == 0;
    } else {
        ok = FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(request.pixels)) == 0;
    }
    if (!ok) {
        // On success the caller owns the face and releases it before the library; here nobody else
        // will.
        FT_Done_Face(face);
        return nullptr;
    }
    return face;
}

}  // namespace

bool fontref_draw(const FontRefRequest& request, const std::u32string& characters, int x, int baseline,
                  uint32_t text_rgb, std::vector<uint32_t>* pixels, int width, int height) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return false;
    FT_Face face = open_sized(library, request);
    bool ok = face != nullptr;
    const FT_Int32 load = (request.mono ? (FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) : (FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL)) |
                          FT_LOAD_RENDER;
    int pen = x;
    for (char32_t c : characters) {
        // Testing ok first keeps a null face away from FT_Load_Char. Glyphs blended before a
        // failing character stay in the pixels.
        if (!ok || FT_Load_Char(face, c, load) != 0) {
            ok = false;
            break;
        }
        const FT_GlyphSlot g = face->glyph;
        const FT_Bitmap& bm = g->bitmap;
        for (unsigned row = 0; row < bm.rows; ++row)
            for (unsigned col = 0; col < bm.width; ++col) {
                // bitmap_top counts upwards from the baseline while rows count downwards: with the
                // baseline at 20 and a top of 9, row 0 lands on y 11.
                const int px = pen + g->bitmap_left + static_cast<int>(col), py = baseline - g->bitmap_top + static_cast<int>(row);
                if (px < 0 || py < 0 || px >= width || py >= height) continue;
                const uint8_t* line = bm.buffer + static_cast<long>(row) * bm.pitch;
                // Monochrome bitmaps pack eight pixels to a byte, leftmost in the highest bit:
                // column 10 is bit 5 of byte 1. A set bit counts as full coverage, so both modes
                // share the blend below.
                const unsigned cov = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (((line[col / 8] >> (7 - col % 8)) & 1) ? 255 : 0)
                                                                        : line[col];
                uint32_t& d = (*pixels)[static_cast<size_t>(py) * static_cast<size_t>(width) + static_cast<size_t>(px)];
                uint32_t out = 0;
                for (int shift = 0; shift <= 16; shift += 8) {
                    const unsigned t = (text_rgb >> shift) & 0xFF, b = (d >> shift) & 0xFF;
                    // Adding 127 rounds the division: black text over 255 at coverage 128 gives
                    // (255 * 127 + 127) / 255 = 127. Coverage 0 leaves the channel as it was, but
                    // the top byte of the pixel always ends up 0.
                    out |= ((t * cov + b * (255 - cov) + 127) / 255) << shift;
                }
                d = out;
            }
        pen += static_cast<int>(whole(g->advance.x));
    }
    if (face != nullptr) FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ok;
}

bool fontref_read(const FontRefRequest& request, const std::string& characters, FontRefMetrics* metrics,
                  std::vector<int>* advances) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return false;
    FT_Face face = open_sized(library, request);
    bool ok = face != nullptr;
    if (ok) {
        const FT_Size_Metrics& m = face->size->metrics;
        // The metrics are filled before any character is loaded, so they are set even if a
        // character fails later; without a face, neither output is touched.
        metrics->ascent = whole(m.ascender);
        // FreeType gives the descender as a negative number below the baseline; negated, -192
        // becomes a descent of 3.
        metrics->descent = -whole(m.descender);
        metrics->height = metrics->ascent + metrics->descent;
        metrics->internal_leading = metrics->height - m.y_ppem;
        metrics->external_leading = std::max(0L, whole(m.height) - metrics->height);
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        const long units = face->units_per_EM;
        // Scales the average from font units to pixels, rounding to nearest: 1200 units at 13
        // pixels per em and 2048 units per em give (15600 + 1024) / 2048 = 8. A font without an
        // OS/2 table reports 0.
        metrics->average_width = os2 != nullptr ? (os2->xAvgCharWidth * static_cast<long>(m.x_ppem) + units / 2) / units : 0;
        metrics->max_width = whole(m.max_advance);
        const FT_Int32 load = request.mono ? (FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) : (FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL);
        advances->clear();
        // Reading through unsigned char keeps Latin-1 codes above 127 from turning negative where
        // char is signed.
        for (unsigned char c : characters) {
            // After the first failure no more glyphs are loaded, but zeros are still pushed so
            // that each advance keeps its character's index.
            ok = ok && FT_Load_Char(face, c, load) == 0;
            advances->push_back(ok ? static_cast<int>(whole(face->glyph->advance.x)) : 0);
        }
    }
    if (face != nullptr) FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ok;
}
