// The GDI object cache and the driver's fonts.
//
// Fonts and brushes are shared by description: acquiring a description
// answers one handle with one more reference, releasing drops a reference,
// and only a purge deletes objects nobody holds. Font names have the form
// face-size-bold-italic-underline (suffixes after "-", case-sensitive, the
// size in points with tenths allowed); sizes are carried in tenths.
#pragma once

#include <string>

#include "winsys/win32.h"

HFONT mw_font_acquire(const LOGFONTA& font);
void mw_font_release(const LOGFONTA& font);
HBRUSH mw_brush_acquire(const LOGBRUSH& brush);
void mw_brush_release(const LOGBRUSH& brush);
// Deletes every object nobody holds.
void mw_gdi_cache_purge();
// Deletes every cached object (shut-down).
void mw_gdi_cache_free();
// The references held on a cached font (-1 when it is not cached).
int mw_font_references(const LOGFONTA& font);

// The metrics of a font: line height, average and widest character width.
void mw_font_metrics(HFONT font, int* average, int* line_height, int* widest);

// Splits a font name. The flags are only set, never cleared; size stays as
// it is without a size suffix.
struct MwFontName {
    std::string face;
    int size = 0;  // tenths of a point
    bool bold = false;
    bool italic = false;
    bool underline = false;
};
MwFontName mw_font_name_split(const char* name);
// The canonical name of the parts; the size always with "." as separator.
std::string mw_font_name_make(const MwFontName& parts);
// Fills the LOGFONT from a name; 0 for an empty name or a face the display
// does not have, else 1.
int mw_font_parse_name(LOGFONTA* font, const char* name);
// 1 and the stock ids when the name (any case) is a stock font name.
int wc_stock_font_find(const char* name, int* stock_id, int* fixed_id);

// The application font's name: ApplicationFont, else SystemFont (default
// "SYSTEM_FONT"), through the font aliases unless a stock font; read once per
// process.
const char* mw_application_font_name();
// Op 3090: normalises the screen manager's font descriptor (a handle of
// screens/fonts.h): a descriptor without a face takes the parts of its font
// name, and the name becomes canonical. With translate set the name goes
// through the font aliases first. 0.
int wc_font_alias_resolve(int descriptor, bool translate);

// Op 3089. The callback gets a new font descriptor (freed after its turn)
// and its index, and answers non-zero to be called no more.
using MwFontEnumProc = int (*)(int descriptor, int index);
// Descriptor 0: the display's font families (device fonts left out), each
// once, as descriptors with their face; the count of families. Otherwise the
// sizes of the descriptor's face (its font name, else the application font)
// as descriptors with face and size: the count, 0 for a scalable face (no
// call), -1 for a face the display lacks. Counting goes on after the
// callback asked to stop.
int wc_font_enumerate(int descriptor, MwFontEnumProc callback);

// Object kinds of the font look-ups.
constexpr int MW_OBJECT_ELEMENT = 2;  // the object is an element's PiFieldDisplay
constexpr int MW_OBJECT_FORM = 100;   // the object is an MwFormRecord
constexpr int MW_OBJECT_FONT = 102;   // the object is a font handle
constexpr int MW_OBJECT_ARRAY = 103;  // the object is an MwArrayRecord
// (104, MW_OBJECT_LABEL in mwlabel.h: the object is an MwLabelRecord.)
// The font to draw an object of a kind with: the object's own font (a font
// handle itself; an element's or array's font; a label's font), else the
// driver hook's answer to code 1011, else the font of the object's form,
// else the driver's default font.
HFONT mw_object_font_get(int kind, void* object);
// The metrics of an object's font: 0, or -2 when no font is found.
int mw_font_metrics_of(int kind, void* object, int* average, int* line_height, int* widest);

// Op 9: the application font from the initialisation file.
void mw_fonts_init();
// Op 11: the default font's average width and line height.
struct PiCellSize;
int wc_default_font_cell_get(PiCellSize* out);
