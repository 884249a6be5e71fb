// Font escapes of character printers: the strings that switch bold, italic
// and underline, and named fonts, kept per device in a typed handle of
// type 6. Before each text run (and at each line end) the text driver asks
// for the escapes that bring the printer from its present state to the style
// the run needs.
//
// One thread.
#pragma once

#include <string>

#include "report/rwhandle.h"
#include "report/rwpage.h"

constexpr int RW_ESCAPE_MAX = 255;

// Capability tags that set escapes.
enum RwEscapeTag {
    RW_ESC_BOLD_ON = 100,     // to 105: bold on/off, italic on/off, underline on/off
    RW_ESC_FONT_SELECT = 230,
    RW_ESC_FONT_DESELECT = 231,
};

// A record with six empty strings, plain state and no named fonts; 0 when
// memory runs out.
RwHandle font_escapes_new();
void font_escapes_free(RwHandle fonts);
// Tags 100 to 105: the string value; tags 230 and 231: a font name and that
// font's select or deselect string (replacing an earlier one). 0, or -1 for
// another tag or no record.
int font_escapes_set(RwHandle fonts, int tag, const std::string& value, const std::string& font = {});
// The escapes to write before a run (null run: back to plain style), cut at
// 255 characters.
std::string font_escapes_compose(RwHandle fonts, const TextRun* run);
