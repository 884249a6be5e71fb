// The driver's pictures: named pictures kept once each, as reference-counted
// records in a cache list, each holding one packed device-independent bitmap
// or, for a GIF, a chain of frame blocks.
//
// A frame block (every image of a GIF file; a still GIF is one block):
//   offset  size  field
//   0       6     "extra" and its zero
//   6       2     reserved
//   8       4     transparent flag
//   12      1     transparent colour index
//   13      3     reserved
//   16      4     frame left in the logical screen
//   20      4     frame top
//   24      4     delay in milliseconds (at least 100)
//   28      4     size of this block (offset to the next)
//   32      40    BITMAPINFOHEADER of the frame
//   72      4*n   colour table (blue, green, red, 0)
//   then          the bits, bottom-up rows padded to 4 bytes
// Any reader that finds "extra" at the start of a picture skips 32 bytes to
// reach the bitmap.
//
// One thread.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr char MW_FRAME_MAGIC[6] = "extra";
inline constexpr size_t MW_FRAME_TRANSPARENT = 8;
inline constexpr size_t MW_FRAME_TRANSPARENT_INDEX = 12;
inline constexpr size_t MW_FRAME_LEFT = 16;
inline constexpr size_t MW_FRAME_TOP = 20;
inline constexpr size_t MW_FRAME_DELAY = 24;
inline constexpr size_t MW_FRAME_BLOCK_SIZE = 28;
inline constexpr size_t MW_FRAME_HEADER_SIZE = 32;
inline constexpr uint32_t MW_DIB_HEADER_SIZE = 40;

#include <memory>
#include <string>
#include <vector>

#include "winsys/win32.h"

struct PictureRecord;

// One window's run through an animated picture; its timer's identifier is
// the node's address.
struct PictureAnimation {
    int frame = 0;                // the frame shown
    int loops_done = 0;
    bool timer_running = false;
    int delay = 0;                // the running timer's period, milliseconds
    int left = 0;                 // the frame's place in the logical screen
    int top = 0;
    HWND window = nullptr;
    PictureRecord* picture = nullptr;
    bool redraw_parent = false;   // the frame is transparent
    HWND parent = nullptr;        // the window repainted around a transparent frame
};

// One picture, kept once per name and system-colour key.
struct PictureRecord {
    bool from_resource = false;   // memory is a loaded bitmap resource, not a global block
    HGLOBAL memory = nullptr;
    size_t bytes = 0;             // the memory's size
    int frame_count = 1;          // frames of an animated GIF
    int loop_count = 0;           // repeats after the first run; 0: for ever
    int width = 0;                // logical size
    int height = 0;
    std::string name;
    int references = 0;
    bool system_colours = false;  // the button colours were mapped to the system colours
    std::vector<std::unique_ptr<PictureAnimation>> animations;   // one per window showing it
};

// Reads a picture file into a new movable global block; null when it cannot.
using MwPictureReader = HGLOBAL (*)(const char* path);

inline constexpr int MW_PICTURE_READERS = 5;
struct MwPictureReaderSlot {
    MwPictureReader reader;   // null: a free slot
    const char* extension;    // "bmp", ...
};
// The reader table: "bmp", "gif", "png" built in, then the registered ones.
const MwPictureReaderSlot* mw_picture_readers();
// Fills the first free slot (the extension text must outlive the table);
// false when every slot is taken.
bool mw_picture_reader_register(MwPictureReader reader, const char* extension);
// Empties the slots after the built-in ones.
void mw_picture_readers_reset();

// The built-in readers.
HGLOBAL mw_bmp_read(const char* path);
HGLOBAL mw_png_read(const char* path);

// The cached record of that name and key (one more reference), or a newly
// loaded one; null when nothing by that name can be read. Key 1 maps black,
// grey 128, light grey 192 and white of the colour tables to the system's
// button text, shadow, face and highlight colours.
PictureRecord* mw_picture_load(const char* name, int system_colours);
// The picture's memory, or null; every lock is unlocked. For an animated
// picture and a window it animates in, the frame block the window shows.
uint8_t* mw_picture_lock(PictureRecord* picture, HWND window);
void mw_picture_unlock(PictureRecord* picture);
// Drops one reference, and the window's animation when a window is given;
// the last reference frees the record and its memory.
void mw_picture_release(PictureRecord* picture, HWND window);
// A picture record of its own (no name, one frame, one reference) over a
// packed device-independent bitmap in movable global memory, which the record
// takes over; null, with the memory freed, when the bitmap does not fit it.
PictureRecord* mw_picture_adopt(HGLOBAL memory);
void mw_picture_size(const PictureRecord* picture, int* width, int* height);
// The colour-table entries of a bitmap header (40 bytes at least).
int mw_picture_colour_count(const uint8_t* header);
// On a palette display, adds (1) or removes (0) every colour of every frame
// to or from the shared palette; nothing on a true-colour display.
void mw_picture_palette(PictureRecord* picture, int add);
// How many records the cache holds.
int mw_picture_cache_count();

// Starts the window's animation of the picture from its first frame (nothing
// for a still picture); each frame stays for its delay, and after the loop
// count's repeats (0: for ever) the last frame stays and the timer ends.
// While the window (a field widget or a label) lies on a tab card that is
// not shown, its frames go on but it is not repainted.
void mw_picture_animate(PictureRecord* picture, HWND window);
// Stops the window's timer; the frame shown stays.
void mw_picture_stop(PictureRecord* picture, HWND window);
// Stops and removes the window's animation.
void mw_picture_forget(PictureRecord* picture, HWND window);
// The window's animation of the picture, or null.
const PictureAnimation* mw_picture_animation(const PictureRecord* picture, HWND window);

// Draws the picture over the rectangle (a frame block by its place, scaled).
void wc_picture_draw(HDC dc, HWND window, const RECT* rect, PictureRecord* picture);
void wc_picture_draw_client(HDC dc, HWND window, PictureRecord* picture);
// A bitmap of the named picture drawn at that size (0 width or height: the
// picture's own); null when the picture cannot be loaded or has no size.
HBITMAP wc_picture_to_bitmap(const char* name, int width, int height);
// Draws the bitmap centred in the rectangle (clamped at its top-left), or
// tiled over it from (0, 0) until the rectangle plus the origin is covered.
void wc_bitmap_blit(HBITMAP bitmap, const POINT* origin, const RECT* rect, HDC dc, bool centred);

// The picture a widget's display attributes name (its picture attribute),
// loaded without system colours; null when none is named or it cannot be read.
struct PiDisplayAttrs;
PictureRecord* wc_widget_picture(const PiDisplayAttrs* attrs);

// The path of a file of that name, or of the name with the extension added
// (at most 4 characters), on the search path; else a library member of either
// name copied to a temporary file (*temporary 1: the caller removes it). A
// new text the caller frees with sm_ffree, or null.
char* mw_file_find(const char* name, const char* extension, int* temporary);
// A resource of that name and type in the program's module, else in the
// driver's resource module, else in any other module loaded in the process
// (in the order the window layer lists them); null when none. *module the
// module it was found in.
HRSRC mw_resource_find(const char* name, const char* type, HMODULE* module);
// An icon resource of that name, looked for in the modules as
// mw_resource_find looks; null when none. Icon files are read by
// wc_icon_load.
HICON mw_icon_load(const char* name);
// A cursor resource of that name, looked for in the modules as
// mw_resource_find looks; null when none.
HCURSOR mw_cursor_load(const char* name);

// Loads the JPEG library "ostjpeg" and registers its reader ("jpg") when it
// exports both "ReadFileIntoDIB" and "ReduceDIB"; otherwise the library is
// released at once and JPEG files stay unread. At driver start-up.
void mw_jpeg_init();
// Unregisters the reader and releases the library. At shut-down.
void mw_jpeg_done();
