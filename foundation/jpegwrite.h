// JPEG writing through libjpeg: rows of 8-bit red, green, blue, top row first,
// compressed at a given quality (0 to 100, baseline tables) to an open stream.
// Used by the report writer's picture output and the Windows driver's window
// pictures.
//
// One thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Writes width x height pixels; row y begins at rows + y * stride (stride at
// least width * 3). True when every row was written and libjpeg met no error.
bool jpeg_write_rgb(std::FILE* stream, const uint8_t* rows, int width, int height, size_t stride, int quality);
