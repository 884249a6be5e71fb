// The catalogue of faces: raster faces at their listed sizes and scalable
// faces, each drawn from a Liberation font (metric-compatible with the
// scalable faces), and the rule that turns a logical font into a size request.
#include "font/catalogue.h"
#include "draw/objects.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace ws {

namespace {

bool same_name(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

}  // namespace

const std::vector<CatalogueFace>& catalogue() {
    // Raster sizes are pixels per em at 96 dots per inch: MS Sans Serif's 8, 10,
    // 12, 14, 18 and 24 points; the system faces' one size.
    static const std::vector<CatalogueFace> faces = {
        {"System", "Liberation Sans", false, true, ANSI_CHARSET, FF_SWISS, {13}},
        {"Fixedsys", "Liberation Mono", true, true, ANSI_CHARSET, FF_MODERN, {12}},
        {"Terminal", "Liberation Mono", true, true, OEM_CHARSET, FF_MODERN, {9, 12}},
        {"Courier", "Liberation Mono", true, true, ANSI_CHARSET, FF_MODERN, {13, 16, 20}},
        {"MS Sans Serif", "Liberation Sans", false, true, ANSI_CHARSET, FF_SWISS, {11, 13, 16, 19, 24, 32}},
        {"Courier New", "Liberation Mono", true, false, ANSI_CHARSET, FF_MODERN, {}},
        {"Arial", "Liberation Sans", false, false, ANSI_CHARSET, FF_SWISS, {}},
        {"Times New Roman", "Liberation Serif", false, false, ANSI_CHARSET, FF_ROMAN, {}},
    };
    return faces;
}

const CatalogueFace& face_for(const LOGFONTA& lf) {
    const auto& faces = catalogue();
    char name[LF_FACESIZE + 1] = {};
    std::memcpy(name, lf.lfFaceName, LF_FACESIZE);
    for (const CatalogueFace& f : faces)
        if (same_name(f.name, name)) return f;
    const bool fixed = (lf.lfPitchAndFamily & 0x03) == FIXED_PITCH || (lf.lfPitchAndFamily & 0xF0) == FF_MODERN;
    const char* fallback = fixed ? "Courier New" : "Arial";
    for (const CatalogueFace& f : faces)
        if (same_name(f.name, fallback)) return f;
    return faces.back();
}

SizeRequest size_request(const CatalogueFace& face, int device_height) {
    SizeRequest r;
    if (device_height == 0) device_height = -13;
    r.cell = device_height > 0;
    r.pixels = device_height < 0 ? -device_height : device_height;
    if (face.raster) {
        // Raster faces come in their listed sizes, asked for by the em.
        r.cell = false;
        int chosen = face.sizes.front();
        for (int size : face.sizes)
            if (size <= r.pixels) chosen = size;
        r.pixels = chosen;
    }
    r.pixels = std::max(r.pixels, 1);
    return r;
}

LOGFONTA stock_font(int index) {
    LOGFONTA lf{};
    lf.lfWeight = FW_NORMAL;
    const char* name = "System";
    switch (index) {
        case OEM_FIXED_FONT: name = "Terminal"; lf.lfCharSet = OEM_CHARSET; lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN; break;
        case ANSI_FIXED_FONT: name = "Courier"; lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN; break;
        case ANSI_VAR_FONT: name = "MS Sans Serif"; lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS; break;
        case SYSTEM_FIXED_FONT: name = "Fixedsys"; lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN; break;
        case DEFAULT_GUI_FONT:
            // 8 points at 96 dots per inch.
            name = "MS Sans Serif";
            lf.lfHeight = -11;
            lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
            break;
        default: lf.lfWeight = FW_BOLD; lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS; break;
    }
    std::strncpy(lf.lfFaceName, name, LF_FACESIZE - 1);
    return lf;
}

}  // namespace ws
