// Devices: one open output each, a typed handle of type 2.
//
// A device holds the driver chosen by name, its output file or spool
// destination, the page settings in force, the capability strings and the
// running state of the page being printed. It begins pages lazily (driver
// operation 5 when the first item of a page arrives), keeps a finished page's
// end pending until the next output, and calls the driver's operations in
// their required order. Drivers ask the device for its settings through
// rw_device_query.
//
// One thread.
#pragma once

#include <string>

#include <cstdio>

#include "report/rwdriver.h"
#include "report/rwhandle.h"
#include "report/rwpage.h"

constexpr int RW_BOX_STRINGS = 6;
constexpr int RW_MIN_LINE_BUFFER = 256;

struct RwDevice {
    RwHandle parent;
    int ref_count;
    int line_right;         // largest right edge (twips) since the last band end
    int position;           // vertical position (twips) in the printable area
    int truncate;           // 1: the output file is created anew
    const char* output_file;  // borrowed from the opener; may be null
    // The output file, opened by the device (its check) or by the opener for
    // the driver to write into, so that it is never opened again by its name;
    // the driver takes it (rw_driver_output_open), else it is closed unused.
    std::FILE* output_stream;
    int page_end_pending;
    int page_count;
    int page_begun;
    int top_counter;
    int warned_truncate;
    int no_status;
    int status_window;
    DriverEntry entry;
    void* driver_data;
    void* driver_arg;
    PageSettings page;      // its driver_settings is an RwDriverSettings owned by the device
    char* title;
    RwHandle fonts;
    int init_length;
    char* init;
    int reset_length;
    char* reset;
    char* printer;
    char* procedure;
    char* spool;
    int buffer_size;
    char* buffer;
    char* font_name;
    int font_size;
    int extra1_length, extra2_length;
    char* extra1;
    char* extra2;
    int box_length[2][RW_BOX_STRINGS];
    char* box[2][RW_BOX_STRINGS];
    int status_countdown;
    int cell_layout_off;    // -1, or 1 when the device never lays reports out in cells
};

// Device query codes.
enum RwDeviceQuery {
    RW_DQ_POSITION = 1,
    RW_DQ_LINE_RIGHT = 2,
    RW_DQ_PAGE = 3,
    RW_DQ_BUFFER_SIZE = 8,
    RW_DQ_TRUNCATE = 9,
    RW_DQ_INIT_LENGTH = 10,
    RW_DQ_RESET_LENGTH = 11,
    RW_DQ_ORIENTATION = 12,
    RW_DQ_EXTRA1_LENGTH = 13,
    RW_DQ_EXTRA2_LENGTH = 14,
    RW_DQ_DUPLEX = 15,
    RW_DQ_DRIVER_ARG = 30,
    RW_DQ_TITLE = 31,
    RW_DQ_INIT = 100,
    RW_DQ_RESET = 101,
    RW_DQ_SPOOL = 102,
    RW_DQ_OUTPUT_FILE = 103,
    RW_DQ_BUFFER = 104,
    RW_DQ_PROCEDURE = 105,
    RW_DQ_DRIVER_DATA = 106,
    RW_DQ_PARENT_DATA = 107,
    RW_DQ_FONT_NAME = 108,
    RW_DQ_PRINTER = 109,
    RW_DQ_EXTRA1 = 110,
    RW_DQ_EXTRA2 = 111,
    RW_DQ_BOX_FIRST = 112,        // 112 to 123: box strings of both sets
    RW_DQ_BOX_LENGTH_FIRST = 124, // 124 to 135: their lengths
    RW_DQ_OWN_OUTPUT = 900,
    RW_DQ_FONTS = 901,
    RW_DQ_CELL_LAYOUT = 1001,
    RW_DQ_CONTINUOUS = 1002,
    RW_DQ_PLAIN_PICTURES = 1003,
    RW_DQ_PLAIN_PICTURES2 = 1004,
};

// The device record of a handle, or null.
RwDevice* rw_device_get(RwHandle device);

// A device without parent or run request: the driver (looked up by name),
// the page settings (their settings object moves into the device; null for
// none set), printer settings, and the output file (borrowed) or, with
// use_spool, a copy of the spool command. output_stream, when given, is the
// output file already open (a temporary file the caller made): the device
// owns it from this call on, also when the open fails, and the driver writes
// into it. The handle, or 0 when the driver cannot open (nothing stays
// allocated).
RwHandle rw_device_open_named(const char* driver, const char* output_file, const char* spool, int use_spool,
                              PageSettings* page, void* printer_settings, const char* device_file,
                              std::FILE* output_stream = nullptr);
// Releases one user; at the last the driver closes and everything is freed.
// The parent device.
RwHandle rw_device_close(RwHandle device);
// -1 when the handle names no device; otherwise per code (rwdevice.h).
int rw_device_query(RwHandle device, int code, void* out);
// A capability string of the device by its text and length query codes (100
// and 10 the init string, 101 and 11 the reset string, ...); "" for none.
std::string rw_device_string(RwHandle device, int text_code, int length_code);
// The device's vertical position in the printable area (query 1), in twips.
int rw_device_position(RwHandle device);
// Begins a page when due, then sets the position and line right edge.
void rw_device_set_position(RwHandle device, int line_right, int position, const PageSettings* page);
// Outputs one item at its position (metafile playback); nonzero to stop.
int rw_device_emit_item(RwHandle device, OutputItem* item, const PageSettings* page);
struct RwLine;
// Places and outputs one buffered line (null: an empty line of the page's
// line height) and ends its band; a line below the printable length is
// dropped. page null: the device's. Nonzero to stop: the driver's failure, or
// 1 when the run's worst code is an error or a stop code.
int rw_device_emit_line(RwHandle device, RwLine* line, const PageSettings* page);
// Marks the page's end pending; 1 when the handle names no device.
int rw_device_end_page(RwHandle device);
// Sets the top-of-page counter to 2.
void rw_device_mark_top(RwHandle device);
// Driver operation 7 for a text item with a payload; the item.
OutputItem* rw_device_prepare_item(RwHandle device, OutputItem* item);
// Resolves a text run's font for a driver's text preparation against the
// font family of that index: its name, size and style as the device can
// print them (a run without a size gets the device's size, one without a
// matched face the device's font). The descriptor's match flags
// (FONT_MATCHED_..., screens/fonts.h: 0x4 and 0x8 tell a driver that the
// chosen face is bold or italic already), or -1 when the handle names no device.
int rw_device_font(RwHandle device, TextRun* run, int family);
// Refreshes the status window "dodivast" (opened at the first call) with the
// driver label, the output and the page; nothing with the nocancel switch. 1
// when the user closed the window: the report ends (a code of severity 5, no
// message).
int rw_device_status(RwHandle device, const char* label);
// Replaces the title with a copy (null is the empty text).
void rw_device_set_title(RwHandle device, const char* title);

struct MetafileReader;
// Prints the stored pages from..to (from <= 0: 1; to <= 0 or beyond the
// last: the last) into the device: the title is taken from the metafile, each
// page's records are played and the page is ended. 0, or the first failure.
int rw_device_print_metafile(RwHandle device, MetafileReader* reader, int from, int to);

struct RwRunRequest;
// Opens a device for a report invocation. With a parent and neither a device
// file nor an output file of its own, the parent gains a user and is
// returned. Otherwise a new device; without output of its own it continues
// the parent's page (and hands it back at close). 0 when the capability
// file, the output-file check or the driver's open fails.
RwHandle rw_device_open(RwHandle parent, RwRunRequest* request);
