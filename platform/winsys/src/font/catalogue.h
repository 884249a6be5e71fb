// The catalogue of faces and the one place a logical font becomes a FreeType
// size request. Only src/font/ includes FreeType's and fontconfig's headers.
#pragma once

#include <string>
#include <vector>

#include "winsys/win32.h"

namespace ws {

struct CatalogueFace {
    const char* name;
    const char* family;  // the Liberation family drawn for it
    bool fixed;
    bool raster;
    BYTE charset;
    BYTE family_bits;  // FF_ value
    std::vector<int> sizes;  // a raster face's pixels per em, ascending
};

const std::vector<CatalogueFace>& catalogue();
// The face a logical font asks for: its name without case, else "Courier New"
// for fixed pitch and "Arial" otherwise.
const CatalogueFace& face_for(const LOGFONTA& lf);

// How FreeType is asked for a size.
struct SizeRequest {
    bool cell = false;  // true: a cell height (ascender minus descender); false: pixels per em
    int pixels = 13;
};
// Turns the font's height in device pixels into a request: a negative height
// asks for that many pixels per em, a positive one for a cell of that height,
// 0 for 13 pixels per em; a raster face takes its listed size not above the
// request (the smallest when all are above).
SizeRequest size_request(const CatalogueFace& face, int device_height);

}  // namespace ws
