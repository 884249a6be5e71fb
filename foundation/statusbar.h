// The status bar: the status line divided into sections.
//
// One section is the message area, where the message line and the status texts
// appear (screens/msgline.h); the others show application texts, a clock, the
// time elapsed since the section was made, or the insert/overtype state. The
// sections left of the message area take their widths from the left edge, those
// after it from the right edge, and the message area fills the columns between.
// A stack of saved bars lets a part of the application replace the whole bar and
// put it back later. The exported functions are in sm_msg.h. One thread.
#pragma once

#include "sm_msg.h"

// Section types.
constexpr int SBS_MSGLINE = 0;    // the message area (exactly one; never deleted)
constexpr int SBS_TEXT1 = 1;
constexpr int SBS_TEXT2 = 2;
constexpr int SBS_CLOCK = 3;
constexpr int SBS_ELAPSED = 4;
constexpr int SBS_INSERT = 5;     // "OVR" in overtype mode, nothing in insert mode
// Key-state indicators: the window driver sets their texts ("CAP", "NUM",
// "SCR" while the key is toggled on, empty while it is off).
constexpr int SBS_CAPS = 6;
constexpr int SBS_NUM = 7;
constexpr int SBS_SCROLL = 8;
constexpr int SBS_TYPE_COUNT = 9;
constexpr int SB_MAX_SECTIONS = 255;

// Presentation control operation that receives the bar after every layout.
constexpr int XI_STATUS_BAR_LAYOUT = 1027;

struct StatusBarSection {
    int width;          // -1 for the message area
    int type;
    char* text;         // owned, or null
    char* format;       // owned, or null
    int end_column;     // laid out; negative: the bar's last column
    long start_time;    // seconds, for elapsed-time sections
};

struct StatusBar {
    StatusBarSection* sections;  // count records, owned
    int type_position[SBS_TYPE_COUNT];
    int width;                   // terminal columns less 1; 255 under a presentation layer
    int count;
};

// Creates the bar with its message area. 0, or -1 when a bar exists or memory is short.
int sb_create();
// Deletes every section and frees the bar (and the saved bars).
void sb_destroy();
// The character display took a new width: the bar's sections are laid out
// again across it.
void sb_display_resized();
// The current bar, null before sb_create.
StatusBar* sb_current();
// The position of the section of a special type, -1 when there is none.
int sb_section_of_type(int type);
// The first and last column of a section. 0, or -1 for a bad position.
int sb_section_columns(int position, int* start, int* end);
// Writes text into a section from a column offset, at most length columns (and
// never past the section); with offset 0 the text also becomes the section's
// stored text. 0, or -1 for a bad position or column range.
int sb_section_put(int position, int offset, int length, const char* text);
// Draws a section's stored text again (the insert indicator shows the mode).
void sb_section_redraw(int position);
// Refreshes every clock and elapsed-time section (the once-a-second timer).
void sb_clock_tick();
