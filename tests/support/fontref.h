// Reference figures for the window layer's fonts, read straight from the
// Liberation font files through FreeType and fontconfig, never through the
// layer: the metrics and hinted advances the layer is meant to answer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FontRefMetrics {
    long ascent = 0;
    long descent = 0;
    long height = 0;
    long internal_leading = 0;
    long external_leading = 0;
    long average_width = 0;
    long max_width = 0;
};

struct FontRefRequest {
    std::string family;   // "Liberation Sans", ...
    bool bold = false;
    bool italic = false;
    bool cell = false;    // a cell height, else pixels per em
    int pixels = 13;
    bool mono = false;    // loaded with the monochrome target
};

// The figures at the request, and the advances of the characters (Latin-1
// code points) in the same order. False when the family's file is not found.
bool fontref_read(const FontRefRequest& request, const std::string& characters, FontRefMetrics* metrics,
                  std::vector<int>* advances);

// Draws characters (Unicode code points) with FreeType as the layer's text is
// meant to look: each glyph rendered at the pen (8-bit coverage c, or
// monochrome), blended as (t * c + d * (255 - c) + 127) / 255 per channel over
// the pixels (XRGB, width wide), the pen moving by the hinted advances.
bool fontref_draw(const FontRefRequest& request, const std::u32string& characters, int x, int baseline,
                  uint32_t text_rgb, std::vector<uint32_t>* pixels, int width, int height);
