// The report metafile: the finished pages of a report run in device-
// independent units, written by the "rwmetafile" driver and read back by the
// viewer and by playback into any device.
//
// All integers are little-endian; an i16 is read back sign-extended.
//
//   offset  size  content
//   0       4     magic 52 57 06 03
//   4       ...   records: i16 tag, i16 length n, n bytes of data
//
//   tag 100 title     the title and its zero byte
//   tag 1   page      36 bytes: i32 offset of the record after this page's end
//                     record (0 while the page is open), i16 unit flags,
//                     i16 orientation (bits 0-1) | (duplex + 2) << 2,
//                     i32 width, height, left, right, top, bottom (twips),
//                     i16 character width, i16 line height
//   tag 2   end of page; also the file's terminator, which ends the last page
//   tag 4   end of band
//   tag 3   text      prefix, i16 n, n bytes text, i16 m, m bytes font name,
//                     i32 run flags, i16 size; length 38 + n + m
//   tag 6   box       prefix, i16 kind, i16 style; length 32
//   tag 7   picture   prefix, i16 n, n bytes name, i32 image offset; length
//                     34 + n; the first item showing a picture is followed by
//                     its image block: u16 bytes per row, width, height,
//                     palette colours, bits per pixel, the palette (4 bytes a
//                     colour), the rows. A picture without image gets a block
//                     of width and height 0.
//   tag 8   graph     prefix, i16 n, n bytes name, i32 byte count; length
//                     34 + n; followed by that many bytes of the chart file
//   tag 9   web data  entries {i16 key, i16 k, k bytes}
//
//   item prefix, 28 bytes: i32 band position (twips), i16 cell width,
//   i16 line height, i16 placement shift, i16 placement, i32 x, y, width,
//   height (hundredths of a cell or line)
//
// The reader distrusts every length and offset: a record longer than the
// file, a next-page offset that does not lie beyond its own page, or an image
// or graph larger than the rest of the file is a damaged file.
//
// One thread.
#pragma once

#include <cstdint>

#include "report/rwhandle.h"
#include "report/rwpage.h"

enum RwMetaTag {
    RW_MF_PAGE = 1,
    RW_MF_END_PAGE = 2,
    RW_MF_TEXT = 3,
    RW_MF_END_BAND = 4,
    RW_MF_BOX = 6,
    RW_MF_PICTURE = 7,
    RW_MF_GRAPH = 8,
    RW_MF_WEB = 9,
    RW_MF_TITLE = 100,
};

// The margin the "rwmetafile" driver gives every margin left unset, in
// thousandths of an inch, and stored in twips on its pages (0.25 inch).
constexpr int RW_METAFILE_MARGIN = 250;
constexpr int RW_METAFILE_MARGIN_TWIPS = RW_METAFILE_MARGIN * RW_TWIPS_PER_INCH / 1000;

// The "rwmetafile" driver.
int rw_metafile_driver(RwHandle device, int op, void* arg);

// A page of the index: its record's offset, the offset of the record after
// its end (0 while it is open) and its settings.
struct MetafilePage {
    long offset;
    long next;
    PageSettings settings;
};

// An item record as the callback receives it.
struct MetafileItem {
    int band;       // band position on the page, twips
    OutputItem item;
};

struct MetafileReader;

// Called for each record: (tag, MetafilePage* for tag 1, MetafileItem* for
// items, null for others, data); nonzero stops.
using MetafileCallback = int (*)(int tag, void* record, void* data);

// Opens a metafile and indexes its pages; null when the name is empty, the
// file cannot be opened, the magic differs or the index is damaged.
MetafileReader* metafile_open(const char* name);
void metafile_close(MetafileReader* reader);
// Reopens the file and rebuilds the index (the writer may have added pages).
// 0, or -1 when the file is now unreadable or damaged (the old index stays).
int metafile_rescan(MetafileReader* reader);
// Mode 0 page n, 1 page count - n, 2 current + n; a page in range becomes
// current. The stream's error state.
int metafile_select_page(MetafileReader* reader, int mode, int n);
// Plays the current page, its page and end records included; nonzero when
// the page is damaged, ends early or a read fails.
int metafile_play_page(MetafileReader* reader, MetafileCallback callback, void* data);
// Plays from the current position to the end of the file, without the end
// records; nonzero on a damaged record.
int metafile_play_rest(MetafileReader* reader, MetafileCallback callback, void* data);
// 0 page count, 1 current page, 2 orientation, 3 width as shown, 4 height as
// shown, 5 left margin, 6 top margin, 7 character width, 8 line height,
// 9 duplex; 0 for other codes and without pages.
int metafile_page_info(const MetafileReader* reader, int what);
// 100 the current page's settings, 101 the title; null otherwise.
const void* metafile_page_data(const MetafileReader* reader, int what);
