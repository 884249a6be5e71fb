// Screen files: the stored form of a screen (form, window, menu screen, local
// data block, report definition), as a disk file, a library member or a
// memory-resident image. scrread.h reads them, scrwrite.h writes them.
//
// A screen file is a binary object file (foundation/kvrecord.h): the file
// header, typed records with short (6-byte) headers, and the end record. All
// numbers are big-endian. "count" below is the 16-bit count of the record
// header; "attribute items" are the items of an object's attribute list
// {length byte counting the whole item, code, data}, ended by a zero byte.
//
// File header: version 1874 (0x0752), kind 0 screen / 13 report definition /
// 18 screen with a service extension / 19 screen with a splitter layout,
// sub-kind 0 (a file that starts with "KW" reads as sub-kind 2 and is refused),
// extra 256. The high byte of the version is the major version; above 7 the
// file is newer than this system. Versions that change reading: below 1536 (no
// field item, old field attributes, display texts written into the screen),
// exactly 1536 (three trailing bytes after each field's attribute items),
// below 1792 (old font attributes), from 1862 (record type 28 is read).
//
// Records in the order they are written (records of other modules in
// brackets; they plug into the reader and writer tables):
//   1    screen record, count 0, body 26 bytes:
//          0 lines, 1 columns, 2 border style (2), 4 border flags,
//          5 background attribute (2), 7 zero (3), 10 persistent flags (4,
//          flags & 0xF2000), 14 layout mode, 15 zero (11).
//        A body of another length gives flags 0 and layout mode 0.
//   10   element counts, count 5, body 10 bytes (only when there are elements):
//          element count (2; overwritten with the number of fields in the
//          type-11 record when type-14 records follow), element count (2),
//          zero (2), fields with an attribute list (2), their attribute bytes
//          (2: list length with terminator + 10, + 4 for a tab card with card
//          flags). A reader takes the count at offset 2, or 0 when that is 0.
//   11   field records, count = fields in the record; continued by type 14
//        where a record would pass 65535 bytes. Entry:
//          0 entry length 13 + 2n + a (2), 2 n elements, 3 line step,
//          4 column step, 5 line, 6 column, 7 display attribute (2),
//          9 length, 10 edit & 0x9F, 11 input | 0x80, 12 protection & 0x6F,
//          13 the n field numbers (2 each), then a attribute bytes:
//          the field item {10, 5, state & 0x0F, shifting length, shift
//          increment, shifting options, hidden mode << 6, 0, widget type,
//          list-box mode | 0x80 or 0}, [the card-flags item {4, 104, flags (2)}],
//          the field's own items, the terminator. Readers accept field items of
//          3, 6, 8, 9 and 10+ bytes (shorter ones from older writers).
//   [13  scrolling and shifting data]  [16 selection groups]
//   19   table views, count = views. Entry: length 4 + 2m + a (2, not used on
//        reading), member count m (2), member field numbers (2 each),
//        attribute items (a bytes with terminator; a single zero when none).
//   [35  synchronised groups]
//   20   display texts of type 0, count = texts. Entry: length len + 8 (2),
//        line, column, display attribute (2), len, the text, a zero byte.
//   27   attributes of display texts. Entry: length a + 6 (2), position of
//        the text among the saved ones from 1 (2), a (2), a bytes of items.
//   25   boxes whose flags & 0x1C1 is not 1, count = boxes. Entry:
//          0 entry length (2), 2 style, 3 top, 4 left, 5 bottom, 6 right,
//          7 display attribute (2) three times (readers take offset 11),
//          13 attribute items (a grid frame's grid item or a tab deck's deck
//          item first; no bytes at all when there are none), flag word (2),
//          then the grid members, chart data or deck cards.
//   [22  field values]  [28 per-occurrence property values]  [23 selections]
//   30   screen attributes, count = items; the items and a zero byte.
//   [32  control strings]  [37 tab-card membership, subtypes 1 to 3]
//   [service extension and splitter layout records]
//   kept records (extension 19 of the screen), written back unchanged
//   255  end of screen.
// Read but never written: 12 and 21 (skipped), 17 and 18 (older scrolling
// data), 26 (as 28), 40 (service extension), 41 (splitter layout).
//
// Empty records. The record writer drops a record whose body is empty, so a
// record without entries is never stored, and a reader treats a missing
// record exactly as an empty one. Both the writer and the reader here follow
// this one rule; no part of the format needs an empty record to be present.
#pragma once

#include <cstdint>

// Version written, and the versions that change reading.
constexpr unsigned SCR_VERSION = 1874;
constexpr unsigned SCR_VERSION_FIELD_ITEM = 1536;   // first version with the field item
constexpr unsigned SCR_VERSION_MENU_NAME = 1537;    // menu attributes 18 and 25 from here
constexpr unsigned SCR_VERSION_FONTS = 1792;        // older versions have old font attributes
constexpr unsigned SCR_VERSION_OCC_PROPS = 1862;    // record type 28 is read from here
constexpr unsigned SCR_MAJOR_MAX = 7;               // newest major version this system knows
constexpr unsigned SCR_HEADER_EXTRA = 256;

// Header kinds.
constexpr int SCR_KIND_SCREEN = 0;
constexpr int SCR_KIND_REPORT = 13;
constexpr int SCR_KIND_SERVICE = 18;
constexpr int SCR_KIND_SPLITTER = 19;

// Record types.
enum ScrRecordType : int {
    SCR_REC_SCREEN = 1,
    SCR_REC_COUNTS = 10,
    SCR_REC_FIELDS = 11,
    SCR_REC_OLD_12 = 12,
    SCR_REC_SCROLL = 13,
    SCR_REC_FIELDS_MORE = 14,
    SCR_REC_GROUPS = 16,
    SCR_REC_OLD_SCROLL_17 = 17,
    SCR_REC_OLD_SCROLL_18 = 18,
    SCR_REC_TABLE_VIEWS = 19,
    SCR_REC_TEXTS = 20,
    SCR_REC_OLD_21 = 21,
    SCR_REC_VALUES = 22,
    SCR_REC_SELECTIONS = 23,
    SCR_REC_BOXES = 25,
    SCR_REC_OCC_PROPS_OLD = 26,
    SCR_REC_TEXT_ATTRS = 27,
    SCR_REC_OCC_PROPS = 28,
    SCR_REC_SCREEN_ATTRS = 30,
    SCR_REC_CONTROL = 32,
    SCR_REC_SYNC = 35,
    SCR_REC_TAB_MEMBERS = 37,
    SCR_REC_SERVICE = 40,
    SCR_REC_SPLITTER = 41,
    SCR_REC_END = 255,
};

// Sizes of the stored format.
constexpr int SCR_SCREEN_BODY = 26;
constexpr int SCR_COUNTS_BODY = 10;
constexpr int SCR_FIELD_HEAD = 13;
constexpr int SCR_FIELD_ITEM = 10;
constexpr int SCR_FIELD_ITEM_CODE = 5;
constexpr int SCR_CARD_ITEM = 4;
constexpr int SCR_CARD_ITEM_CODE = 104;
constexpr int SCR_TEXT_HEAD = 7;
constexpr int SCR_TEXT_ATTR_HEAD = 6;
constexpr int SCR_BOX_HEAD = 13;
constexpr int SCR_GRID_ITEM_CODE = 93;
constexpr int SCR_DECK_ITEM_CODE = 103;
constexpr uint32_t SCR_BOX_UNSAVED_MASK = 0x1C1;   // boxes with flags & mask == 1 are not saved

// Messages of saving and reading.
constexpr int SM_FILEIO = 32874;        // file read or write error
constexpr int SM_PR_OBJID = 33083;      // unknown object id
constexpr int SM_PR_OBJ_TYPE = 33090;   // the object is of the wrong type
constexpr int SM_FILE_NEWER = 33135;    // "%s was written by a newer version. Read it anyway?"

// ---- Box kinds with data of their own ------------------------------------------------
//
// Grid frames (0x40), charts (0x80) and tab decks (0x100) carry more than a
// plain box: an item placed before the box's attribute items, and data after
// its flag word. The modules that own them register how to write and read
// those bytes; a box kind nobody registered is written and read as a plain box
// (its special item, if one was read, stays in the attribute list and is
// written back with it).

struct BoxObject;
struct ScreenRecord;
struct KvFile;

struct ScrBoxPart {
    // Writes the special item (at most 255 bytes) into out; its length, or 0
    // when the box has none.
    int (*item)(BoxObject* box, uint8_t* out);
    // The number of bytes after the flag word, and their writer (0 or -1).
    long (*tail_size)(BoxObject* box);
    int (*tail_write)(KvFile* file, BoxObject* box);
    // Takes the bytes after the flag word of a box read from a file: the
    // number of bytes used (0..length), or a negative error (-1 bad data, -5
    // no memory).
    long (*tail_read)(ScreenRecord* screen, BoxObject* box, const uint8_t* bytes, long length);
};

// Registers the parts of a box kind (BOX_GRID, BOX_CHART or BOX_TAB_DECK);
// null removes them. 0, or -1 for another flag.
int scr_box_part_set(uint32_t flag, const ScrBoxPart* part);
// The registered parts of a box kind, or null.
const ScrBoxPart* scr_box_part(uint32_t flag);
