// Reference figures for the window layer's fonts, read straight from the
// Liberation font files through FreeType and fontconfig, never through the
// layer: the metrics and hinted advances the layer is meant to answer.
#pragma once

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
