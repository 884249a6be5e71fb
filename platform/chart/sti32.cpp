// The chart library: the operations the runtime imports by ordinal; see
// sti32.h.
#include "platform/chart/sti32.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {

// Appends "<name>(<arguments>) = <result>" to the recording file, when one is
// named.
int record(const char* name, const std::string& arguments, int result) {
    const char* path = std::getenv(STI32_RECORD_VARIABLE);
    if (path == nullptr || *path == '\0') return result;
    if (std::FILE* out = std::fopen(path, "a")) {
        std::fprintf(out, "%s(%s) = %d\n", name, arguments.c_str(), result);
        std::fclose(out);
    }
    return result;
}

std::string quoted(const char* text) { return std::string("\"") + (text != nullptr ? text : "") + "\""; }

bool graph_files_present() {
    const char* directory = std::getenv("IPT");
    if (directory == nullptr || *directory == '\0') return false;
    const std::string path = std::string(directory) + "/grafcap";
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool g_begun = false;

int op_begin() {
    g_begun = graph_files_present();
    return record("Begin", "", g_begun ? 0 : -1);
}

int op_end() {
    g_begun = false;
    return record("End", "", 0);
}

int op_new() { return record("New", "", g_begun ? 0 : -1); }

int op_open(const char* file, int mode) {
    // Reading saved charts comes with the chart file format; until then every
    // file is refused.
    return record("Open", quoted(file) + ", " + std::to_string(mode), -1);
}

// Operations of integers: their names and how many arguments they take.
struct IntOperation {
    int ordinal;
    const char* name;
    int arity;
};
constexpr IntOperation kIntOperations[] = {
    {STI32_CHART_TYPE, "ChartType", 4},   {STI32_ASPECT, "Aspect", 2},         {STI32_COLOR_DS, "Color/ds", 5},
    {STI32_COLOR, "Color", 4},            {STI32_CHART_APPEAR, "ChartAppear", 7}, {STI32_TEXT_FONT, "TextFont", 3},
    {STI32_TEXT_SIZE, "TextSize", 1},     {STI32_TEXT_JUST, "TextJust", 2},    {STI32_LEGEND_STYLE, "LegendStyle", 5},
    {STI32_LEGEND_APPEAR, "LegendAppear", 3}, {STI32_DATA_APPEAR, "DataAppear", 9},
    {STI32_DATA_VALUES, "DataValues", 2},  {STI32_PIE_LABEL_TYPE, "PieLabelType", 3},
    {STI32_PIE_APPEAR, "PieAppear", 7},    {STI32_3D_PIE, "3dPie", 2},          {STI32_PIE_SEGMENT, "PieSegment", 5},
    {STI32_3D_APPEAR, "3dAppear", 3},      {STI32_AXIS_TYPE, "AxisType", 2},    {STI32_AXIS_APPEAR, "AxisAppear", 4},
    {STI32_TICK_LABEL_TYPE, "TickLabelType", 3},
};

// The colours made so far; Color answers the next index after the data slots.
int g_next_colour = STI32_DATA_SLOT_FIRST + STI32_DATA_SLOTS;
int g_just_h = 0, g_just_v = 0;

template <int Ordinal>
int op_ints(int a, int b, int c, int d, int e, int f, int g, int h, int i) {
    const int values[] = {a, b, c, d, e, f, g, h, i};
    for (const IntOperation& op : kIntOperations) {
        if (op.ordinal != Ordinal) continue;
        std::string arguments;
        for (int k = 0; k < op.arity; ++k) arguments += (k > 0 ? ", " : "") + std::to_string(values[k]);
        int result = g_begun ? 0 : -1;
        if (g_begun && Ordinal == STI32_COLOR) result = g_next_colour++;
        if (g_begun && Ordinal == STI32_TEXT_JUST) {
            g_just_h = a;
            g_just_v = b;
        }
        return record(op.name, arguments, result);
    }
    return -1;
}

int op_get_text_just(int* horizontal, int* vertical, int*) {
    if (horizontal != nullptr) *horizontal = g_just_h;
    if (vertical != nullptr) *vertical = g_just_v;
    return record("GetTextJust", "", g_begun ? 0 : -1);
}

int op_text_font_query(int* font, int* style, int* third) {
    if (font != nullptr) *font = 1;
    if (style != nullptr) *style = 0;
    if (third != nullptr) *third = 0;
    return record("TextFontQuery", "", g_begun ? 0 : -1);
}

int op_text_line(int line, const char* text, int x, int y) {
    return record("TextLine",
                  std::to_string(line) + ", " + quoted(text) + ", " + std::to_string(x) + ", " + std::to_string(y),
                  g_begun ? 0 : -1);
}

int op_legend_labels(const char* title, const char* second) {
    return record("LegendLabels", quoted(title) + ", " + quoted(second), g_begun ? 0 : -1);
}

std::string list_text(int count, const char* const* texts) {
    std::string out = std::to_string(count);
    for (int k = 0; k < count && texts != nullptr; ++k) out += ", " + quoted(texts[k]);
    return out;
}

int op_legend(int count, const char* const* texts) { return record("Legend", list_text(count, texts), g_begun ? 0 : -1); }
int op_data(int count, const char* const* texts) { return record("Data", list_text(count, texts), g_begun ? 0 : -1); }

std::string number_text(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

int op_pie_labels(const char* labels) { return record("PieCharLabels", quoted(labels), g_begun ? 0 : -1); }

int op_axis_label(int axis, const char* label, int location) {
    return record("AxisLabel", std::to_string(axis) + ", " + quoted(label) + ", " + std::to_string(location),
                  g_begun ? 0 : -1);
}

int op_axis_scale(int axis, int minimum_mode, int maximum_mode, double minimum, double maximum) {
    return record("AxisScale",
                  std::to_string(axis) + ", " + std::to_string(minimum_mode) + ", " + std::to_string(maximum_mode) +
                      ", " + number_text(minimum) + ", " + number_text(maximum),
                  g_begun ? 0 : -1);
}

int op_tick_mark(int axis, int a, int b, int c, double major, double minor, int style, int grid, int colour, int width) {
    std::string arguments;
    for (const int v : {axis, a, b, c}) arguments += std::to_string(v) + ", ";
    arguments += number_text(major) + ", " + number_text(minor);
    for (const int v : {style, grid, colour, width}) arguments += ", " + std::to_string(v);
    return record("TickMark", arguments, g_begun ? 0 : -1);
}

int op_numeric_format(int axis, int a, int empty, int b, const char* prefix, const char* suffix) {
    return record("TickLabelNumericFormat",
                  std::to_string(axis) + ", " + std::to_string(a) + ", " + std::to_string(empty) + ", " +
                      std::to_string(b) + ", " + quoted(prefix) + ", " + quoted(suffix),
                  g_begun ? 0 : -1);
}

int op_tick_labels(int axis, int a, const char* labels) {
    return record("TickLabelChar", std::to_string(axis) + ", " + std::to_string(a) + ", " + quoted(labels),
                  g_begun ? 0 : -1);
}

template <int Ordinal>
void* ints_entry() {
    return reinterpret_cast<void*>(static_cast<Sti32Ints>(op_ints<Ordinal>));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void* sti32_entry(int ordinal) {
    switch (ordinal) {
        case STI32_BEGIN: return reinterpret_cast<void*>(static_cast<Sti32Void>(op_begin));
        case STI32_END: return reinterpret_cast<void*>(static_cast<Sti32Void>(op_end));
        case STI32_NEW: return reinterpret_cast<void*>(static_cast<Sti32Void>(op_new));
        case STI32_OPEN: return reinterpret_cast<void*>(static_cast<Sti32Open>(op_open));
        case STI32_CHART_TYPE: return ints_entry<STI32_CHART_TYPE>();
        case STI32_ASPECT: return ints_entry<STI32_ASPECT>();
        case STI32_COLOR_DS: return ints_entry<STI32_COLOR_DS>();
        case STI32_COLOR: return ints_entry<STI32_COLOR>();
        case STI32_CHART_APPEAR: return ints_entry<STI32_CHART_APPEAR>();
        case STI32_TEXT_FONT: return ints_entry<STI32_TEXT_FONT>();
        case STI32_TEXT_SIZE: return ints_entry<STI32_TEXT_SIZE>();
        case STI32_TEXT_JUST: return ints_entry<STI32_TEXT_JUST>();
        case STI32_LEGEND_STYLE: return ints_entry<STI32_LEGEND_STYLE>();
        case STI32_LEGEND_APPEAR: return ints_entry<STI32_LEGEND_APPEAR>();
        case STI32_DATA_APPEAR: return ints_entry<STI32_DATA_APPEAR>();
        case STI32_DATA_VALUES: return ints_entry<STI32_DATA_VALUES>();
        case STI32_PIE_LABEL_TYPE: return ints_entry<STI32_PIE_LABEL_TYPE>();
        case STI32_PIE_APPEAR: return ints_entry<STI32_PIE_APPEAR>();
        case STI32_3D_PIE: return ints_entry<STI32_3D_PIE>();
        case STI32_PIE_SEGMENT: return ints_entry<STI32_PIE_SEGMENT>();
        case STI32_3D_APPEAR: return ints_entry<STI32_3D_APPEAR>();
        case STI32_AXIS_TYPE: return ints_entry<STI32_AXIS_TYPE>();
        case STI32_AXIS_APPEAR: return ints_entry<STI32_AXIS_APPEAR>();
        case STI32_TICK_LABEL_TYPE: return ints_entry<STI32_TICK_LABEL_TYPE>();
        case STI32_PIE_CHAR_LABELS: return reinterpret_cast<void*>(static_cast<Sti32Text>(op_pie_labels));
        case STI32_AXIS_LABEL: return reinterpret_cast<void*>(static_cast<Sti32AxisLabel>(op_axis_label));
        case STI32_AXIS_SCALE: return reinterpret_cast<void*>(static_cast<Sti32AxisScale>(op_axis_scale));
        case STI32_TICK_MARK: return reinterpret_cast<void*>(static_cast<Sti32TickMark>(op_tick_mark));
        case STI32_TICK_LABEL_NUMERIC_FORMAT:
            return reinterpret_cast<void*>(static_cast<Sti32NumericFormat>(op_numeric_format));
        case STI32_TICK_LABEL_CHAR: return reinterpret_cast<void*>(static_cast<Sti32TickLabels>(op_tick_labels));
        case STI32_GET_TEXT_JUST: return reinterpret_cast<void*>(static_cast<Sti32Outs>(op_get_text_just));
        case STI32_TEXT_FONT_QUERY: return reinterpret_cast<void*>(static_cast<Sti32Outs>(op_text_font_query));
        case STI32_TEXT_LINE: return reinterpret_cast<void*>(static_cast<Sti32TextLine>(op_text_line));
        case STI32_LEGEND_LABELS: return reinterpret_cast<void*>(static_cast<Sti32Texts>(op_legend_labels));
        case STI32_LEGEND: return reinterpret_cast<void*>(static_cast<Sti32List>(op_legend));
        case STI32_DATA: return reinterpret_cast<void*>(static_cast<Sti32List>(op_data));
        default: return nullptr;
    }
}
