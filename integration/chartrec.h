// Chart boxes: the settings record of a chart box (extension record 15), the
// chart property table that drives reading, writing, defaults and property
// access, the translation between the record's internal codes and the
// external property values, and the validation of values with its messages.
//
// A chart is a box with the chart flag. Its settings are keyed by a code
// (1..59); each code is one row of the property table and has one type: a
// text, a number, a list of texts or a list of numbers. A list is either per
// axis (item 0 the x axis, 1 the y1 axis, 2 the y2 axis) or per data set (one
// item per y value source, at most 12). Numbers hold internal codes; -2 means
// "not set".
//
// The screen file keeps the record after the box's flag word (big-endian):
//
//   size  contents
//   2     total length of the record, these 2 bytes included
//   then entries, each:
//   2     entry length, its 3 header bytes included
//   1     code
//   n     payload: a text and its zero byte; a number in 2 bytes; a text
//         list as texts each with its zero byte; a number list as 2 bytes an
//         item, without terminator
//
// Entries follow the table's order; a text that is empty, a number of -2 and
// an empty list are left out.
//
// One thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "props/objhdr.h"
#include "props/objid.h"

struct BoxObject;
struct ScreenRecord;
struct PropRequest;

// Row flags of the chart property table.
constexpr unsigned CHART_F_TEXT = 0x1;
constexpr unsigned CHART_F_NUMBER = 0x2;
constexpr unsigned CHART_F_LIST = 0x8;
constexpr unsigned CHART_F_DATA_SET = 0x10;   // one item per data set
constexpr unsigned CHART_F_REQUIRED = 0x20;
constexpr unsigned CHART_F_PIE = 0x100;
constexpr unsigned CHART_F_BAR = 0x200;       // also data sets from the fifth on of a high-low chart
constexpr unsigned CHART_F_XY = 0x400;
constexpr unsigned CHART_F_HIGH_LOW = 0x800;  // the first four data sets of a high-low chart
constexpr unsigned CHART_F_CLASSES = 0xF00;

// Codes of the settings the program itself looks at.
enum ChartCode : int {
    CHART_X_SOURCE = 1,
    CHART_Y_SOURCE = 2,
    CHART_TYPE = 6,
    CHART_BAR_TYPE = 7,
    CHART_3D = 8,
    CHART_ORIENTATION = 9,
    CHART_TITLE = 10,
    CHART_SUBTITLE = 11,
    CHART_LEGEND = 12,
    CHART_XY_STYLE = 13,
    CHART_BAR_STYLE = 14,
    CHART_LINE_STYLE = 15,
    CHART_POINT_MARKER = 16,
    CHART_LINE_WIDTH = 17,
    CHART_Y_AXIS = 18,
    CHART_SEG_LABEL_SOURCE = 19,
    CHART_SEG_STYLE_SOURCE = 20,
    CHART_PIE_START_ANGLE = 21,
    CHART_PIE_DIAMETER = 25,
    CHART_SEG_LABEL_LOCATION = 26,
    CHART_AXIS_MINIMUM = 29,
    CHART_AXIS_MAXIMUM = 30,
    CHART_AXIS_SCALE = 31,
    CHART_AXIS_LOCATION = 32,
    CHART_AXIS_LABEL = 33,
    CHART_AXIS_LABEL_LOCATION = 34,
    CHART_TICK_MAJOR = 35,
    CHART_TICK_MINOR = 36,
    CHART_TICK_STYLE = 37,
    CHART_TICK_GRID_STYLE = 38,
    CHART_TICK_WIDTH = 39,
    CHART_TICK_LABEL_SOURCE = 40,
    CHART_LEGEND_TITLE = 41,
    CHART_LEGEND_BORDER_WIDTH = 42,
    CHART_LEGEND_PLACEMENT = 43,
    CHART_LEGEND_IN_DATA_SPACE = 44,
    CHART_LEGEND_X_LOCATION = 45,
    CHART_LEGEND_Y_LOCATION = 46,
    CHART_LEGEND_X_POSITION = 47,
    CHART_LEGEND_Y_POSITION = 48,
    CHART_LEGEND_X_ANCHOR = 49,
    CHART_LEGEND_Y_ANCHOR = 50,
    CHART_HORIZ_ROTATION = 51,
    CHART_VERT_ROTATION = 52,
    CHART_DEPTH = 53,
    CHART_DATA_VALUE_LOCATION = 54,
    CHART_TEXT_SIZE = 55,
    CHART_TITLE_TEXT_SIZE = 56,
    CHART_SUBTITLE_TEXT_SIZE = 57,
    CHART_LEGEND_TEXT_SIZE = 58,
    CHART_DATA_COLOR = 59,
};
constexpr int CHART_CODE_LIMIT = 60;       // codes are below this
constexpr int CHART_UNSET = -2;
constexpr int CHART_MAX_DATA_SETS = 12;
constexpr int CHART_AXES = 3;

// Internal codes the program compares against.
constexpr int CHART_PIE = 1, CHART_BAR = 2, CHART_XY = 3, CHART_HIGH_LOW = 4;
constexpr int CHART_3D_YES = 20;

// One row of the chart property table.
struct ChartRow {
    int code;
    unsigned flags;
    const char* default_text;   // text rows
    int default_number;         // number rows
};

// The rows in table order (which is the order the screen file is written in).
const std::vector<ChartRow>& chart_rows();
// The row of a code, or null.
const ChartRow* chart_row(int code);

// One setting; which part is used follows its row's type.
struct ChartSetting {
    int number = CHART_UNSET;
    std::string text;
    std::vector<int> numbers;
    std::vector<std::string> texts;
};

// The chart's settings, held by its ChartRecord (and by the records that
// share them, see ChartShare).
struct ChartData {
    std::optional<std::string> chart_file;   // drawn from this chart file when set
    std::array<ChartSetting, CHART_CODE_LIMIT> settings;
    // Kept while drawing.
    ScreenRecord* drawing_screen = nullptr;  // the chart's own screen, whose fields its sources name
    int16_t drawing_foreground = 0;
    int16_t drawing_text_size = 0;
    int16_t drawing_segment_count = 0;

    ChartSetting& at(int code) { return settings[static_cast<size_t>(code)]; }
    const ChartSetting& at(int code) const { return settings[static_cast<size_t>(code)]; }
    // The chart type's internal code (-2 when not set).
    int type() const { return at(CHART_TYPE).number; }
    // The number of y value sources (data sets).
    int data_sets() const { return static_cast<int>(at(CHART_Y_SOURCE).texts.size()); }
};

// Settings and the number of chart records holding them: a record copied in
// share mode holds its source's settings, and the last holder frees them.
struct ChartShare {
    ChartData data;
    int holders = 1;
};

// Extension record 15 of a chart box.
struct ChartRecord {
    ExtRecord ext;
    BoxObject* box;
    ObjectId object_id;
    ChartShare* share;   // held; released by chart_record_free
    ChartData* data;     // the share's settings
};

// Prepares the chart property table (once) and connects the chart record to
// the screen file, widget copying and freeing, and the property interface.
void chart_props_init();

// The chart record of a box, or null.
ChartRecord* chart_record_of(BoxObject* box);

// Makes the box's chart record (replacing one it has) from the screen-file
// bytes (null or short: an empty record), then fills in the defaults when
// asked. Damaged bytes leave the record empty. 0, or -1 when memory ran out.
int chart_record_read(BoxObject* box, const uint8_t* data, long length, int fill_defaults);
// The screen-file form of the box's record; empty when it has none.
std::vector<uint8_t> chart_record_write(BoxObject* box);
// Gives the target an own record with every setting of the source's: a copy,
// or with share the source's settings themselves, which both records then
// hold (a change through either shows in both; each keeps its own box and
// object id). 0, or -1 without a source record or memory.
int chart_record_copy(BoxObject* from, BoxObject* to, int share);
// Frees the box's chart record, if any.
void chart_record_free(BoxObject* box);
// Fills unset settings with their defaults; with all, text settings too
// (otherwise only required ones). Per-data-set lists get one item per y value
// source, per-axis lists three.
void chart_record_defaults(ChartData& data, int all);

// The external property value of an internal code of a setting, and back; a
// value without a translation passes unchanged.
int chart_code_to_external(int code, int internal);
int chart_external_to_code(int code, int external);

// Checks a value for a row: 0, or -1. With show, a refusal shows its message.
int chart_value_check(const ChartRow& row, std::string_view text, int number, int show);

// The chart properties' handlers of the property interface.
int chart_prop_get(PropRequest* request);
int chart_prop_set(PropRequest* request);
