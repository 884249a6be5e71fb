// The driver's GIF reader: every image of a GIF file, still or animated,
// becomes one frame block of a picture's memory (mswin/mwpicture.h gives the
// block's layout), each a 32-byte "extra" header and a packed bitmap of 1, 4
// or 8 bits per pixel. Decoding goes through the runtime's one GIF decoder
// (foundation/gifdecode.h) under the driver's rules: minimum code sizes 2 to
// 9, and a code the decoder cannot have defined yet fails the image.
//
// Extensions read: graphic control (transparency, its index and the delay in
// hundredths of a second) and the "NETSCAPE" application block's loop count;
// a block of more than 20 bytes is skipped unread, as is every other
// extension.
//
// One thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "winsys/win32.h"

// What the last read found; cleared by the picture loader before each load.
struct MwGifResults {
    int width = 0;         // logical screen
    int height = 0;
    int loop_count = 0;    // 0: no looping extension (for ever)
    int frame_count = 0;   // images decoded
};

MwGifResults& mw_gif_results();
void mw_gif_results_clear();

// The frame blocks of a GIF held in memory, with the results in *results; an
// empty vector when the file is not a GIF, a header, a table, a graphic control
// or looping block is cut short (an extension that is only skipped may end
// with the file), an image has no colour table, a code size outside 2 to 9 or a code
// refused by the decoder, an image reaches beyond the logical screen or
// claims more pixels than its data could hold (at most 4096 pixels a code),
// memory runs out, or no image was decoded. An image whose data the file cuts
// short keeps the rows decoded before.
std::vector<uint8_t> mw_gif_decode(const uint8_t* data, size_t size, MwGifResults* results);

// The reader-table entry: the file (the path may use "$SMBASE") in a new
// movable global block, the results in mw_gif_results(); null on failure.
HGLOBAL mw_gif_read(const char* path);
