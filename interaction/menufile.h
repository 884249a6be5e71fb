// Menu scripts in binary format 6: reader and writer.
//
// A menu script is a binary object file of kind 12 (default extension "mnu"),
// a plain file or a library member, holding the menus and items of one
// script. The runtime reads scripts with mnf_read; mnf_write writes them for
// the menu compiler (tools/mnuc), which builds the runtime's own scripts.
//
// Layout (records framed as in kvrecord.h; integers big-endian):
//
//   file header   "KV", version >= 1537 (0x0601), kind 12
//   type 1        a menu; value unused
//                   0  2  flags word (MENU_FLAG_TEAR, MENU_FLAG_EXTERNAL, the
//                         defaults of new items)
//                   2  .. tagged entries, ended by a 0 length byte
//   type 2        the items of the most recent menu; value = number of items
//                   per item: 0 type, 2 mnemonic index (-1 none), 4 accelerator
//                   key, 6 flags word (all signed 16-bit but the flags, which
//                   are read as 16 bits), then tagged entries ended by a 0 byte;
//                   the next item follows that byte
//   type 255      end of script
//   other types   skipped
//
// A tagged entry is {length, tag, contents}: the length byte counts the whole
// entry (length and tag bytes included); a string's contents are the text and
// its NUL (length = text length + 3). Unknown tags are skipped by their length.
//   menu tags: 1 name, 2 title, 3 help tag, 4 entry function, 5 exit function,
//              17 extended help tag
//   item tags: 1 name, 3 help tag, 6 label, 7 control string, 8 submenu name,
//              9 status text, 10 memo, 11 transaction class, 12 active
//              picture, 13 inactive picture, 14 armed picture, 15 order (16
//              bits in bytes 2-3), 16 tool tip, 17 extended help tag, 18 hot
//              picture, 19 button label, 20 toolbar name
// A later entry of the same tag replaces an earlier one. What a file leaves
// out stays at its default: strings null, order 100.
//
// Example: the menu "file" titled "File" with flags 0x1900 and its one action
// item "open" labelled "Open" (mnemonic 0), control string "^open", order 5:
//   01 00 00 17 00 00  19 00  07 01 'file' 00  07 02 'File' 00  00
//   02 00 00 29 00 01  00 03 00 00 00 00 19 00  07 01 'open' 00
//                      07 06 'Open' 00  08 07 '^open' 00  04 0F 00 05  00
//
// The reader trusts nothing: an entry or item that runs past its record, a
// string without its NUL, items before any menu, an item count that the
// record does not hold and a record that runs past the file all reject the
// whole script. A file that ends between records, or inside a record header,
// ends the script there: the menus read before it stay.
#pragma once

#include <cstdint>

struct KvFile;
struct MenuScript;

constexpr unsigned MNF_VERSION_MIN = 1537;     // 0x0601
constexpr unsigned MNF_VERSION = 1537;         // written
constexpr int MNF_REC_MENU = 1;
constexpr int MNF_REC_ITEMS = 2;
constexpr int MNF_STRING_MAX = 252;            // longest text a tagged entry holds

// Menu tags.
enum MenuFileMenuTag : int {
    MNF_MTAG_NAME = 1,
    MNF_MTAG_TITLE = 2,
    MNF_MTAG_HELP_TAG = 3,
    MNF_MTAG_ENTRY_FNC = 4,
    MNF_MTAG_EXIT_FNC = 5,
    MNF_MTAG_EXT_HELP_TAG = 17,
};
// Item tags.
enum MenuFileItemTag : int {
    MNF_ITAG_NAME = 1,
    MNF_ITAG_HELP_TAG = 3,
    MNF_ITAG_LABEL = 6,
    MNF_ITAG_CONTROL = 7,
    MNF_ITAG_SUBMENU = 8,
    MNF_ITAG_STAT_TEXT = 9,
    MNF_ITAG_MEMO = 10,
    MNF_ITAG_TM_CLASS = 11,
    MNF_ITAG_ACT_PIXMAP = 12,
    MNF_ITAG_INACT_PIXMAP = 13,
    MNF_ITAG_ARM_PIXMAP = 14,
    MNF_ITAG_ORDER = 15,
    MNF_ITAG_TOOL_TIP = 16,
    MNF_ITAG_EXT_HELP_TAG = 17,
    MNF_ITAG_HOT_PIXMAP = 18,
    MNF_ITAG_BUTTON_LABEL = 19,
    MNF_ITAG_TOOLBAR_NAME = 20,
};

// Results of the reader and the writer.
enum MenuFileResult : int {
    MNF_OK = 0,
    MNF_E_HEADER = -1,      // no readable file header, or not kind 12
    MNF_E_DAMAGED = -2,     // a record's contents do not hold together
    MNF_E_TRUNCATED = -3,   // the file ends inside the data of a record
    MNF_E_NOMEM = -4,
    MNF_E_WRITE = -5,       // the file refused a write
    MNF_E_UNFIT = -6,       // writer: a string longer than MNF_STRING_MAX, or a
                            // number outside -32767 to 32767
    MNF_E_VERSION = 32843,  // SM_FILVER: a version below 1537
};

// Reads a script from the file's current position into script, which must be
// empty; its name is left alone. On success the script's submenu items are
// resolved within the script. On failure every menu read is freed again and
// the script is left empty.
int mnf_read(KvFile* file, MenuScript* script);

// Writes the script (file header, its menus with their items, end record) at
// the file's current position. MNF_E_UNFIT (nothing written) when a string or
// a number does not fit the format; MNF_E_WRITE when the file fails.
int mnf_write(KvFile* file, const MenuScript* script);

// Writes the script to a disk file through a temporary beside it that is
// renamed into place, so a failed write leaves an existing file as it was.
int mnf_write_path(const char* path, const MenuScript* script);
