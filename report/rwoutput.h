// Output streams and line buffers.
//
// An output stream (typed handle of type 5) is what a running report prints
// into. It sits between the report's statements and one device: it resolves
// the page geometry in twips, collects the items of the band being assembled
// in a line buffer, breaks pages, prints the page header and footer of the
// report's format lazily (a header when the first band of a page is flushed,
// a footer when the body is full or a page is asked for), holds keep-on-page
// blocks back until it knows whether they fit, and collapses blank space.
// Subreports that print into the same device reuse the stream (reference
// counted) and push their report onto it.
//
// Vertical quantities are twips unless stated in hundredths of a line (100 =
// one line of the stream's line height), the unit of areas and buffers.
//
// A line buffer (typed handle of type 7) holds the closed lines of a band and
// at most one open line, each headed by a line-head item.
//
// One thread.
#pragma once

#include "report/rwhandle.h"
#include "report/rwline.h"
#include "report/rwpage.h"

struct RwObject;

// ---- Line buffers ---------------------------------------------------------------

struct RwBuffer {
    int total;     // sum of the heights of the closed lines (twips)
    int count;     // closed lines
    int maximum;   // largest height reached, open lines included
    RwLine* lines; // closed lines, then the open one
};

RwHandle rw_buffer_new();
RwBuffer* rw_buffer_get(RwHandle buffer);
// Appends the item (the buffer takes it) to the open line, opening one of the
// item's line height when there is none. 0, or 1 when it was not added (the
// item is then freed).
int rw_buffer_add_item(RwHandle buffer, OutputItem* item);
// Adds a new empty item of those flags.
int rw_buffer_add_marker(RwHandle buffer, int flags);
// Closes the open line (made when missing) with the line value, position and
// height (*height; with float set reduced first by the float adjustment and
// written back); mark sets flag 0x10 on its head. 0, or 1 when memory runs out.
int rw_buffer_end_line(RwHandle buffer, int value, int position, int* height, int mark, int floating);
RwLine* rw_buffer_lines(RwHandle buffer);
int rw_buffer_count(RwHandle buffer);
void rw_buffer_free(RwHandle buffer);

// ---- Output streams ---------------------------------------------------------------

struct RwOutput {
    RwHandle report;          // report (type 3) printing now; 0 before the first push
    RwHandle device;
    RwHandle pending_buffer;  // the band being assembled
    RwHandle format_report;   // report owning the format in use
    void* report_stack;       // saved (report, format_report) pairs
    PageSettings geometry;    // twips, unit flags 0
    int options[3];           // overwrite, append, closepage of the opening run request
    int printing;             // 1: the device prints; its output is spooled at the close
    int keep_start;           // blank twips before the kept block; -1 before it starts
    int keep_height;          // blank twips counted inside it
    RwHandle keep_buffer;
    RwHandle context;
    int keep_floor;
    void* keep_floor_stack;
    RwObject* format;
    int mode;                 // 0 body, 1 page header, 2 page footer
    int ref_count;
    int keep_level;
    int break_pending;
    int running_header;
    int header_printed;
    int warned_fit;
    int spool_at_close;
    int blank_run;
    int header_bottom;
};

enum RwOutputMode { RW_OUT_BODY = 0, RW_OUT_HEADER = 1, RW_OUT_FOOTER = 2 };

RwOutput* rw_output_get(RwHandle stream);

struct RwRunRequest;
// Opens a stream for a run request: a new one, or the given stream with one
// more user and the request's device. The view, print and print-to-file
// switches take the printer device of the printer set-up, always in a stream
// of its own. 0 when no device opens.
RwHandle rw_output_open(RwHandle existing, RwRunRequest* request);
// Makes the report's format the stream's and recomputes the geometry.
void rw_output_set_format(RwHandle stream, RwHandle report);
void rw_output_close(RwHandle stream);
// Pushes the report (type 3), or pops with 0; recomputes the geometry.
// Nonzero only when memory runs out.
int rw_output_push_report(RwHandle stream, RwHandle report);
void rw_output_publish_position(RwHandle stream);

int rw_output_add_item(RwHandle stream, OutputItem* item);
int rw_output_line(RwHandle stream, RwObject* statement, int height);
int rw_output_area_line(RwHandle stream, RwObject* statement, int hundredths);
int rw_output_skip(RwHandle stream, int hundredths);
int rw_output_advance_lines(RwHandle stream, int hundredths);
int rw_output_advance(RwHandle stream, int twips);
int rw_output_space(RwHandle stream, int amount, int in_lines);
int rw_output_need(RwHandle stream, int hundredths);
int rw_output_new_page(RwHandle stream, int only_if_started);
int rw_output_keep(RwHandle stream, int begin);
int rw_output_no_keep(RwHandle stream, int push);
int rw_output_begin_area(RwHandle stream, RwObject* statement, int leading);
int rw_output_end_area(RwHandle stream, RwObject* statement, int trailing);
void rw_output_mark_break(RwHandle stream);
void rw_output_running_header(RwHandle stream, int on);
int rw_output_to_twips(RwHandle stream, const char* text, int vertical);
int rw_output_capability(RwHandle stream, int query);
// The stream's line height and character width (twips).
int rw_output_line_height(RwHandle stream);
