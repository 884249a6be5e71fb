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
