// Reference font figures through FreeType and fontconfig; see fontref.h.
#include "support/fontref.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>

namespace {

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
    if (m != nullptr && FcPatternGetString(m, FC_FAMILY, 0, &family) == FcResultMatch &&
        r.family == reinterpret_cast<const char*>(family) && FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch)
        path = reinterpret_cast<const char*>(file);
    if (m != nullptr) FcPatternDestroy(m);
    return path;
}

}  // namespace

bool fontref_read(const FontRefRequest& request, const std::string& characters, FontRefMetrics* metrics,
                  std::vector<int>* advances) {
    const std::string path = file_of(request);
    if (path.empty()) return false;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return false;
    FT_Face face = nullptr;
    bool ok = FT_New_Face(library, path.c_str(), 0, &face) == 0;
    if (ok && request.cell) {
        FT_Size_RequestRec size{FT_SIZE_REQUEST_TYPE_CELL, 0, static_cast<FT_Long>(request.pixels) << 6, 0, 0};
        ok = FT_Request_Size(face, &size) == 0;
    } else if (ok) {
        ok = FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(request.pixels)) == 0;
    }
    if (ok) {
        const FT_Size_Metrics& m = face->size->metrics;
        metrics->ascent = whole(m.ascender);
        metrics->descent = -whole(m.descender);
        metrics->height = metrics->ascent + metrics->descent;
        metrics->internal_leading = metrics->height - m.y_ppem;
        metrics->external_leading = std::max(0L, whole(m.height) - metrics->height);
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        const long units = face->units_per_EM;
        metrics->average_width = os2 != nullptr ? (os2->xAvgCharWidth * static_cast<long>(m.x_ppem) + units / 2) / units : 0;
        metrics->max_width = whole(m.max_advance);
        const FT_Int32 load = request.mono ? (FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) : (FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL);
        advances->clear();
        for (unsigned char c : characters) {
            ok = ok && FT_Load_Char(face, c, load) == 0;
            advances->push_back(ok ? static_cast<int>(whole(face->glyph->advance.x)) : 0);
        }
    }
    if (face != nullptr) FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ok;
}
