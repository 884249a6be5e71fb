// Pictures in reports: loading the picture a widget shows (once per report
// form for every widget that names it), and converting a loaded picture for
// the drivers: grey PostScript image data, JPEG, Windows bitmap files and the
// red-green-blue form of a palette picture; saving chart boxes as chart files
// and converting those through the chart library.
//
// Pictures are RwPicture records (report/rwpage.h) from the report writer's
// allocator; pixel rows top row first.
//
// One thread.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "report/rwpage.h"
#include "report/rwpicread.h"

struct ScreenObject;
struct ScreenRecord;

// pixmap_parse results.
constexpr int RW_PIXMAP_NO_MEMORY = -1;
constexpr int RW_PIXMAP_TOO_WIDE = -14;   // more than 2 code characters per pixel

// Builds a 24-bit picture from a text picture into *out (a new record the
// caller frees with rw_picture_free). A colour text is its code, then "c "
// and "#" with three equal groups of hex digits (groups of other than two
// digits scaled to 0..255); a colour it cannot read stays black, as do pixels
// of codes without a colour. 0, RW_PIXMAP_NO_MEMORY, RW_PIXMAP_TOO_WIDE, or -2
// for a header or rows that do not match.
int pixmap_parse(const TextPixmap& pixmap, RwPicture** out);
// The picture a name gives (searched by picture_find_and_read), or null.
RwPicture* picture_read_file(const char* name);
// A copy of a plain picture (null for null, a picture the Windows side holds,
// or no memory).
RwPicture* picture_copy(const RwPicture* picture);
// A picture the Windows side holds becomes plain palette and rows in place
// (the Windows side's own form is released); a plain picture stays as it is.
// Whether the picture has plain rows now.
bool picture_make_plain(RwPicture* picture);
// Turns a palette picture into red-green-blue in place (indices packed from
// the most significant bit, 1, 2, 4 or 8 bits a pixel; two bytes, low byte
// first, above 256 colours). 0, or -1 when memory runs out (the picture is
// unchanged).
int picture_to_rgb(RwPicture* picture);

// The picture as a grey PostScript image: "dummypic\n" for a picture of no
// width or height (or none), else the image operator and one "%02x" grey
// value per pixel, (red + green + blue) / 3, a line end before every 32nd.
std::string picture_ps_data(const RwPicture* picture);
// Writes the picture as a baseline JPEG of quality 90 to the open stream.
// 0, or -1 when the picture is empty or libjpeg fails.
int picture_write_jpeg(RwPicture* picture, std::FILE* stream);
// Appends one grey value of a PostScript image: a line feed before every
// 32nd value (index counted from 0), then two hexadecimal digits.
void picture_ps_grey_append(std::string& out, long index, int grey);
// Appends a bitmap file's 14-byte header: "BM", the file size, two zero
// words, the offset of the bits.
void picture_bmp_file_header(std::vector<uint8_t>& out, uint32_t file_size, uint32_t bits_offset);
// Writes the picture as a Windows bitmap file (a temporary file renamed into
// place). Palette pictures carry 2^bits palette entries; 24-bit pictures none,
// so the data offset 54 + 4 * palette entries holds. 0, or 1 on failure.
int picture_write_bmp(const RwPicture* picture, const char* file);

// One picture of a report screen's graph list: loaded once for every widget
// that names it. An entry exists only for a picture that loaded.
struct RwGraphEntry {
    RwGraphEntry* next;
    char* name;           // the picture's file name
    RwPicture* picture;
};

// The picture a widget (or label or box) shows, PR_ACTIVE_PIXMAP: loaded once
// into the graph list of its screen's report extension, which keeps it until
// the screen is freed; a copy the item owns, or null when it has no picture or
// the picture cannot be loaded (the next request tries again). A screen
// without a report extension keeps nothing: each request reads the file. The
// name copied into *name (a new block, null when the widget names none).
RwPicture* picture_load_for_widget(ScreenObject* widget, char** name);
// Frees the pictures loaded for a report screen (its graph list).
void picture_list_free(ScreenRecord* screen);
// How many pictures the screen's graph list keeps (each name once).
int picture_list_loads(ScreenRecord* screen);

// Saves a chart box into a new temporary chart file (extension "v", the chart
// library's own format) whose name goes into the payload; 0. On failure the
// payload stays empty.
int chart_save_temp(ScreenObject* chart, RwGraphPayload* payload);
// Renders the payload's chart file into a new temporary file, a Windows
// metafile ("wmf") for kind 1, else EPS ("eps"); the chart file is removed and
// the payload takes the new name whether or not rendering succeeded.
void chart_convert(RwGraphPayload* payload, int kind);
// A chart file as a picture: exported as a temporary GIF of that size (read
// back and removed); the chart file is removed. Null when there is none.
RwPicture* chart_to_picture(const char* chart_file, int height, int width, int transparent);
