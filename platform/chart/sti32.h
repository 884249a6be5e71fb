// The chart library libsti32 and the runtime's view of it: the library's
// name, its one exported lookup from an operation's ordinal to its entry
// point, the ordinals, and the signature of each operation.
//
// The runtime loads the library by name at run time (never links it) and
// imports every operation through the lookup. Every operation answers an int;
// a negative answer is a refusal or a failure. The library keeps one current
// chart.
//
// A recording mode, for tests: when the environment variable
// STI32_RECORD names a file, every operation appends one line to it,
//   <name>(<arguments>) = <result>
// with texts in double quotes and the arguments separated by ", ".
#pragma once

constexpr const char* STI32_LIBRARY = "libsti32";
constexpr const char* STI32_LOOKUP = "sti32_entry";
constexpr const char* STI32_RECORD_VARIABLE = "STI32_RECORD";

// The lookup: the entry point of an ordinal, or null for an ordinal the
// library does not serve.
using Sti32Lookup = void* (*)(int ordinal);
extern "C" void* sti32_entry(int ordinal);

// Ordinals.
enum Sti32Ordinal : int {
    STI32_BEGIN = 8,
    STI32_END = 21,
    STI32_NEW = 99,
    STI32_OPEN = 31,
    STI32_SAVE = 36,
    STI32_DEVICE = 18,
    STI32_DRAW = 20,
    STI32_IMAGE_CONFIGURE_SIZE = 179,
    STI32_IMAGE_CONFIGURE_INTERLACE = 176,
    STI32_IMAGE_CONFIGURE_TRANSPARENCY = 180,
    STI32_R_CHART_APPEAR = 62,
    STI32_EXPORT_GIF_IMAGE_MAP = 175,
    STI32_EXPORT_TO_METAFILE = 166,
    STI32_DEVICE_CONTEXT = 53,
    STI32_TEXT_FACE = 50,
    STI32_CHART_TYPE = 11,
    STI32_ASPECT = 172,
    STI32_COLOR_DS = 141,
    STI32_COLOR = 143,
    STI32_CHART_APPEAR = 10,
    STI32_TEXT_FONT_QUERY = 85,
    STI32_TEXT_FONT = 41,
    STI32_TEXT_SIZE = 45,
    STI32_GET_TEXT_JUST = 86,
    STI32_TEXT_JUST = 42,
    STI32_TEXT_LINE = 43,
    STI32_LEGEND_STYLE = 30,
    STI32_LEGEND_LABELS = 29,
    STI32_LEGEND_APPEAR = 28,
    STI32_LEGEND = 27,
    STI32_DATA = 12,
    STI32_DATA_APPEAR = 13,
    STI32_DATA_VALUES = 17,
    STI32_PIE_CHAR_LABELS = 160,
    STI32_PIE_LABEL_TYPE = 162,
    STI32_PIE_APPEAR = 32,
    STI32_3D_PIE = 3,
    STI32_PIE_SEGMENT = 34,
    STI32_3D_APPEAR = 2,
    STI32_AXIS_LABEL = 5,
    STI32_AXIS_TYPE = 7,
    STI32_AXIS_SCALE = 6,
    STI32_AXIS_APPEAR = 4,
    STI32_TICK_MARK = 46,
    STI32_TICK_LABEL_NUMERIC_FORMAT = 150,
    STI32_TICK_LABEL_CHAR = 152,
    STI32_TICK_LABEL_TYPE = 154,
};

// The library's data-colour slots: application colour i (0..15) is held by
// slot STI32_DATA_SLOT_FIRST + i.
constexpr int STI32_DATA_SLOT_FIRST = 1;
constexpr int STI32_DATA_SLOTS = 16;

// The library's constants for the chart settings' internal codes: the pairs
// {internal code, library constant}. The library takes the codes themselves.
struct Sti32CodePair {
    short code;
    short constant;
};
constexpr Sti32CodePair STI32_CODES[] = {
    {1, 1},   {2, 2},   {3, 3},   {4, 4},   {11, 11}, {12, 12}, {14, 14}, {15, 15}, {16, 16}, {17, 17},
    {18, 18}, {19, 19}, {20, 20}, {22, 22}, {23, 23}, {24, 24}, {25, 25}, {26, 26}, {27, 27}, {28, 28},
    {29, 29}, {30, 30}, {31, 31}, {32, 32}, {33, 33}, {34, 34}, {35, 35}, {36, 36}, {37, 37}, {38, 38},
    {39, 39}, {40, 40}, {41, 41}, {42, 42}, {43, 43}, {44, 44}, {45, 45}, {46, 46}, {47, 47}, {48, 48},
    {49, 49}, {50, 50}, {51, 51}, {52, 52}, {53, 53}, {54, 54}, {55, 55}, {56, 56}, {57, 57}, {58, 58},
    {59, 59}, {60, 60}, {61, 61}, {62, 62}, {63, 63}, {64, 64}, {65, 65}, {66, 66}, {67, 67}, {68, 68},
    {69, 69}, {70, 70}, {71, 71}, {72, 72}, {73, 73}, {75, 75}, {76, 76}, {77, 77}, {78, 78}, {79, 79},
    {80, 80}, {81, 81}, {82, 82}, {83, 83}, {84, 84}, {85, 85}, {86, 86}, {87, 87}, {88, 88}, {89, 89},
    {90, 90}, {91, 91}, {92, 92}, {93, 93}, {94, 94}, {95, 95}, {96, 96}, {97, 97}, {98, 98}, {99, 99},
    {100, 100}, {101, 101}, {102, 102}, {103, 103}, {104, 104},
};
static_assert(sizeof STI32_CODES / sizeof STI32_CODES[0] == 95);

// Begin: -1 unless the environment variable IPT names a directory that holds
// the file "grafcap". End, New: 0.
using Sti32Void = int (*)();
// Open (chart file, 0): the chart saved in the file becomes the current one;
// -2 for a file that is missing, damaged or not a chart file. Save (chart
// file): writes the current chart.
using Sti32Open = int (*)(const char* file, int mode);
// Operations of integers only: TextSize, DataValues, Aspect, TextJust (the
// arguments in order; unused ones are 0). Color answers the colour index it
// made for red, green, blue.
using Sti32Ints = int (*)(int a, int b, int c, int d, int e, int f, int g, int h, int i);
// ExportGIFImageMap (1, image file): the chart as a GIF with the image
// settings, and beside it (the name with ".map" for its extension) an HTML
// image map with one area per bar, wedge or point drawn.
using Sti32ImageMap = int (*)(int mode, const char* file);
// ExportToMetafile (output file, 1, 256, 256): the current chart as a
// placeable Windows metafile.
using Sti32Metafile = int (*)(const char* file, int mode, int width, int height);
// TextFace (face name, style bits, third value of the font query).
using Sti32Face = int (*)(const char* face, int style, int third);
// rChartAppear: the background colour index and five further out values.
using Sti32ChartAppearQuery = int (*)(int* background, int* b, int* c, int* d, int* e, int* f);
// GetTextJust and the text font query: out values.
using Sti32Outs = int (*)(int* a, int* b, int* c);
// TextLine (line, text, horizontal, vertical).
using Sti32TextLine = int (*)(int line, const char* text, int x, int y);
// LegendLabels (title, second text).
using Sti32Texts = int (*)(const char* a, const char* b);
// PieCharLabels (the labels joined by "|").
using Sti32Text = int (*)(const char* text);
// AxisLabel (axis, label, label location).
using Sti32AxisLabel = int (*)(int axis, const char* label, int location);
// AxisScale (axis, minimum mode, maximum mode, minimum, maximum).
using Sti32AxisScale = int (*)(int axis, int minimum_mode, int maximum_mode, double minimum, double maximum);
// TickMark (axis, 0, 0, 0, major, minor, tick style, grid style, colour, width).
using Sti32TickMark = int (*)(int axis, int a, int b, int c, double major, double minor, int style, int grid,
                              int colour, int width);
// TickLabelNumericFormat (axis, 0, empty value, 0, prefix, suffix).
using Sti32NumericFormat = int (*)(int axis, int a, int empty, int b, const char* prefix, const char* suffix);
// TickLabelChar (axis, 0, labels joined by "|").
using Sti32TickLabels = int (*)(int axis, int a, const char* labels);
// DeviceContext ("", device): the current chart's output goes to a device
// context of the window layer. The device record: kind 2 (a device context),
// the context drawn into, and the context whose attributes are used.
struct Sti32DeviceContext {
    int kind;
    void* context;
    void* attribute_context;
};
using Sti32DeviceContextOp = int (*)(const char* name, const Sti32DeviceContext* device);
// Legend and Data (count, texts).
using Sti32List = int (*)(int count, const char* const* texts);
