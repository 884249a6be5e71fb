// Picture readers: GIF and Windows bitmap files become palette text
// pictures, PNG files red-green-blue ones. A picture name is looked for in
// the application's libraries and along the search path, with and without
// each reader's extension; the first reader that returns a picture wins.
//
// The text picture is the one form every reader delivers:
//   palette form   texts: the header "W H C N" (width, height, colour count,
//                  code characters per pixel), one text per colour (its code
//                  followed by " c #rrggbb"), then one text per row of
//                  W * N code characters;
//   rgb form       the header "W H 0 1" alone, and W * H * 3 bytes of red,
//                  green, blue, top row first.
// The code of colour index i is the character (i & 0x3f) + 32, followed, when
// the colour count is 64 or more, by (i >> 6) + 32.
//
// Every reader checks each size and offset against the bytes it has: a
// truncated or damaged file gives no picture, never a read out of bounds.
//
// One thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TextPixmap {
    bool rgb = false;                 // the red-green-blue form
    std::vector<std::string> texts;   // header, then (palette form) colours and rows
    std::vector<uint8_t> pixels;      // rgb form: width * height * 3 bytes
};

// The largest picture a reader accepts, in pixels: a few bytes of GIF may
// announce a picture of four thousand million pixels.
constexpr uint64_t RW_PICTURE_MAX_PIXELS = uint64_t{1} << 24;

using PictureReader = std::optional<TextPixmap> (*)(const char* file);

struct PictureReaderSlot {
    PictureReader reader;   // null for a free slot
    const char* extension;  // "gif", ...; null for none
};
constexpr int RW_PICTURE_READERS = 7;

// The reader table: "bmp", "gif", "png" preset, then the registered ones.
const PictureReaderSlot* picture_readers();
// Fills the first free slot; nothing when all are used. The extension text
// must outlive the table.
void picture_reader_register(PictureReader reader, const char* extension);

// The picture of a name, searched as the header describes; none when no
// reader reads it. Temporary copies of library members are removed.
std::optional<TextPixmap> picture_find_and_read(const char* name);

// The readers over a file, and over bytes in memory.
std::optional<TextPixmap> gif_read(const char* file);
std::optional<TextPixmap> bmp_read(const char* file);
std::optional<TextPixmap> png_read(const char* file);
std::optional<TextPixmap> gif_decode(const uint8_t* data, size_t size);
std::optional<TextPixmap> bmp_decode(const uint8_t* data, size_t size);

// The code characters of colour index i for a picture of that colour count.
std::string picture_colour_code(int index, int colours);
