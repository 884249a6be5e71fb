// Chart support; see chartsupport.h.
//
// Start-up of the library: without the environment variable IPT the file
// "grafcap" is looked for along the search path and IPT is set to its
// directory; without IPT the start fails with a warning. Begin then checks the
// graph files itself. A failed start disables chart support for the rest of
// the run; the run's end lifts that, so a later run in the process may start
// it again.
#include "integration/chartsupport.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/startup.h"
#include "foundation/textutil.h"
#include "integration/chartrec.h"
#include "pi/picontrol.h"
#include "pi/pihooks.h"
#include "pi/xiscreen.h"
#include "platform/chart/sti32.h"
#include "platform/dynlib.h"
#include "props/objid.h"
#include "screens/amtfield.h"
#include "screens/bits.h"
#include "screens/itemref.h"
#include "screens/occur.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "sm_file.h"
#include "sm_msg.h"
#include "sm_prop.h"
#include "sm_rw.h"
#include "sm_window.h"

namespace {

// Drives a graphics library, loaded at run time and called by ordinal, so that a chart box or a
// stored chart file becomes a drawing. Drawing copies a box's chart settings, fills in defaults
// and passes them on as a run of library calls; the exports then pick a device and draw, or save
// the result. One shared Support record holds the running state and the library's handle, and
// drawing from a box requires state 1, which chart_support_set reaches through the library's
// Begin. An entry the library cannot supply counts as the result -1, and negative results are
// reported by chart_warn without stopping the drawing.
constexpr int kNotRunning = -7;
constexpr int kNotChart = -2;
constexpr int kBadFormat = -14;
constexpr const char* kOwnFormat = "zozaroziD";

// The members library and lookup are set and cleared together: entry leaves both null when loading
// fails, and the close at exit clears both. While disabled is true, chart_support_set answers 0
// without touching the rest. State 1 is the value that drawing, field notification and closing
// test for.
struct Support {
    int state = 0;
    bool disabled = false;
    void* library = nullptr;
    Sti32Lookup lookup = nullptr;
};
Support& support() {
    // A local static with nothing to destroy: the close registered with atexit can still read it
    // while the process ends.
    static Support s;
    return s;
}

// The end of a run: chart support disabled in it may start again.
void enable_after_run() { support().disabled = false; }

// The entry of an ordinal, loading the library first; null when it cannot be
// had.
void* entry(int ordinal) {
    Support& s = support();
    // The lookup function is the mark of a loaded library. A failed load leaves it null, so a
    // later call tries the load again instead of remembering the failure.
    if (s.lookup == nullptr) {
        int error = 0;
        s.library = dynlib_open(STI32_LIBRARY, &error);
        void* lookup = s.library != nullptr ? dynlib_symbol(s.library, STI32_LOOKUP) : nullptr;
        if (lookup == nullptr) {
            // A library without the lookup symbol is given back at once; keeping its handle would
            // make the next attempt overwrite it and lose the reference.
            if (s.library != nullptr) dynlib_close(s.library);
            s.library = nullptr;
            return nullptr;
        }
        s.lookup = reinterpret_cast<Sti32Lookup>(lookup);
    }
    // The result is untyped. A caller casts it to the signature belonging to that ordinal, which
    // the compiler cannot check, and has to test it for null before calling.
    return s.lookup(ordinal);
}

// Calls an operation without arguments; -1 when the library lacks it.
int call_void(int ordinal, const char* name) {
    auto* op = reinterpret_cast<Sti32Void>(entry(ordinal));
    const int result = op != nullptr ? op() : -1;
    chart_warn(result, name);
    return result;
}

// Sets IPT from the search path when the environment lacks it; true when IPT
// is set afterwards.
bool graph_files_located() {
    // A value already in the environment wins, and the search path is not consulted.
    if (std::getenv("IPT") != nullptr) return true;
    if (const char* found = sm_fi_path("grafcap"); found != nullptr && *found != '\0') {
        std::string directory(found);
        const size_t slash = directory.find_last_of('/');
        // The directory is the part before the last slash: "/opt/g/grafcap" gives "/opt/g". A file
        // in the root, with the slash at position 0, keeps that one character and gives "/", since
        // an empty string would name no directory. A bare "grafcap" gives ".".
        directory = slash == std::string::npos ? "." : directory.substr(0, slash == 0 ? 1 : slash);
        setenv("IPT", directory.c_str(), 1);
    }
    return std::getenv("IPT") != nullptr;
}

bool literal_list(const std::string& source) { return !source.empty() && source[0] == '='; }

// Whether a source names the field (or cannot be resolved while a value is
// given).
bool names_field(const std::string& source, ObjectId field_id, const char* value) {
    // An empty source or a literal list refers to no field, so a change of a field cannot affect
    // it.
    if (source.empty() || literal_list(source)) return false;
    const ObjectId id = pr_id_parse(0, source.c_str());
    // With a value given, a name that does not resolve counts as a match, so the chart is marked
    // rather than left showing old data. With a null value it counts as no match.
    if (id <= 0) return value != nullptr;
    return id == field_id;
}

// Checks y sources first, then x sources for XY charts and pies, then the label sources: segment
// labels and styles for a pie, tick labels for the other types. It stops at the first match. A new
// kind of source read while drawing has to be added here too, or changes of its field would not
// mark the chart.
bool chart_uses(const ChartData& data, ObjectId field_id, const char* value) {
    const int type = data.type();
    const auto& ys = data.at(CHART_Y_SOURCE).texts;
    const auto& xs = data.at(CHART_X_SOURCE).texts;
    // A pie has one data set, so sources after the first are ignored. Taking the minimum with 1
    // also gives 0 for an empty list, which keeps the loop from reading a missing element.
    const size_t sets = type == CHART_PIE ? std::min<size_t>(ys.size(), 1) : ys.size();
    for (size_t i = 0; i < sets; ++i) {
        if (names_field(ys[i], field_id, value)) return true;
    }
    if (type == CHART_XY || type == CHART_PIE) {
        const size_t count = type == CHART_PIE ? std::min<size_t>(xs.size(), 1) : xs.size();
        for (size_t i = 0; i < count; ++i) {
            if (names_field(xs[i], field_id, value)) return true;
        }
    }
    if (type == CHART_PIE) {
        return names_field(data.at(CHART_SEG_LABEL_SOURCE).text, field_id, value) ||
               names_field(data.at(CHART_SEG_STYLE_SOURCE).text, field_id, value);
    }
    for (const std::string& source : data.at(CHART_TICK_LABEL_SOURCE).texts) {
        if (names_field(source, field_id, value)) return true;
    }
    return false;
}

// ---- Drawing ----------------------------------------------------------------------------

// The texts of sample data sets, in turn.
constexpr const char* kSampleData[] = {"10 20 40 50 80", "45 45 45 45 45", "90 80 50 40 20", "30 30 20 20 10"};
// Placed by chart_draw as the y source of a chart without data sets while sample data is on. It
// does not begin with "=", so source_items looks it up as a field name; when that yields no items,
// draw_data puts a text of kSampleData in its place.
constexpr const char* kSampleSource = "fake/chart&+source%";
constexpr const char* kEmptyItem = ".000012312";

// A colour as three 16-bit components.
struct Rgb {
    unsigned red, green, blue;
};
// The default application colours, in the order of the EGA palette.
constexpr Rgb kDefaultColours[16] = {
    {0, 0, 0},                {0, 0, 0xA8A8},           {0, 0xA8A8, 0},           {0, 0xA8A8, 0xA8A8},
    {0xA8A8, 0, 0},           {0xA8A8, 0, 0xA8A8},      {0xA8A8, 0x5454, 0},      {0xA8A8, 0xA8A8, 0xA8A8},
    {0x5454, 0x5454, 0x5454}, {0x5454, 0x5454, 0xFFFF}, {0x5454, 0xFFFF, 0x5454}, {0x5454, 0xFFFF, 0xFFFF},
    {0xFFFF, 0x5454, 0x5454}, {0xFFFF, 0x5454, 0xFFFF}, {0xFFFF, 0xFFFF, 0x5454}, {0xFFFF, 0xFFFF, 0xFFFF},
};
// The colours of charts drawn for reports: black, fourteen greys, white.
constexpr unsigned kFixedGreys[16] = {0,      0x2000, 0x2762, 0x2EC5, 0x3627, 0x3D8A, 0x44EC, 0x4C4E,
                                      0x53B1, 0x5B13, 0x6275, 0x6978, 0x713A, 0x789D, 0x7FFF, 0xFFFF};
// Application colours of pie segments, and of data sets with fixed colours.
constexpr int kFixedColourCycle[12] = {4, 11, 14, 13, 1, 3, 12, 2, 9, 5, 10, 7};

// The application colour table, loaded once.
const std::vector<Rgb>& app_colours() {
    // A filled table marks the load as done. The colours are fixed by the first call, so a control
    // hook installed afterwards has no influence on them.
    static std::vector<Rgb> table;
    if (!table.empty()) return table;
    table.assign(std::begin(kDefaultColours), std::end(kDefaultColours));
    if (ControlHook control = xi_control_hook()) {
        uint16_t triples[48] = {};
        // The buffer holds 16 colours of three components in the order red, green, blue, so colour
        // 2 is at positions 6, 7 and 8. A negative answer keeps the defaults.
        if (control(PI_CTL_COLOUR_TRIPLES, 16, triples) >= 0) {
            for (size_t i = 0; i < 16; ++i) table[i] = {triples[3 * i], triples[3 * i + 1], triples[3 * i + 2]};
        }
    }
    return table;
}

// The low four bits choose the slot, so the result stays within the sixteen slots that
// draw_settings fills; colour 17 shares the slot of colour 1.
int slot_of(int colour) { return STI32_DATA_SLOT_FIRST + (colour & 15); }

// The library's constant of an internal code, -1 without one.
int mapped(int code) {
    for (const Sti32CodePair& pair : STI32_CODES) {
        if (pair.code == code) return pair.constant;
    }
    return -1;
}

// A size given as text, times 10 and truncated.
int tenths(const std::string& text) { return static_cast<int>(std::strtod(text.c_str(), nullptr) * 10); }

// Passes the arguments in order and fills the rest of nine places with zeros, so one function type
// serves operations of differing argument counts. At most nine arguments fit; DataAppear uses all
// nine. The library's result is returned as it is, which matters for the colour calls, whose
// result is used afterwards.
int call_ints(int ordinal, const char* name, std::initializer_list<int> arguments) {
    int a[9] = {};
    size_t k = 0;
    for (const int value : arguments) a[k++] = value;
    auto* op = reinterpret_cast<Sti32Ints>(entry(ordinal));
    const int result = op != nullptr ? op(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]) : -1;
    chart_warn(result, name);
    return result;
}

// Hands the library a count and an array of C strings. The pointers refer into texts, so they hold
// for the length of the call, during which texts is not changed.
int call_list(int ordinal, const char* name, const std::vector<std::string>& texts) {
    std::vector<const char*> pointers;
    for (const std::string& text : texts) pointers.push_back(text.c_str());
    auto* op = reinterpret_cast<Sti32List>(entry(ordinal));
    const int result = op != nullptr ? op(static_cast<int>(pointers.size()), pointers.data()) : -1;
    chart_warn(result, name);
    return result;
}

// The items of a source: a literal list ("=" and, when punctuation or a blank
// follows, that separator) or the occurrences of a field of the chart's own
// screen. Empty items stay empty.
std::vector<std::string> source_items(const ChartData& chart, const std::string& source) {
    std::vector<std::string> items;
    if (source.empty()) return items;
    if (source[0] == '=') {
        char separator = ' ';
        size_t at = 1;
        // Punctuation right after "=" is taken as the separator and not as data. "=,a,,b" gives
        // "a", an empty item and "b". "=-5 10" would split at "-", so a list starting with a
        // negative number needs a blank first: "= -5 10" gives "-5" and "10".
        if (source.size() > 1 && (std::ispunct(static_cast<unsigned char>(source[1])) != 0 || source[1] == ' ')) {
            separator = source[1];
            at = 2;
        }
        std::string item;
        // The loop runs one step past the last character so that the end of the text closes the
        // last item just as a separator does.
        for (; at <= source.size(); ++at) {
            if (at == source.size() || source[at] == separator) {
                // With a blank as separator, runs of blanks count as one and empty items are
                // dropped: "=1  2" has two items. With another separator an empty item is kept,
                // because its position means a missing value; "=," gives one empty item.
                if (!item.empty() || separator != ' ') items.push_back(item);
                item.clear();
            } else {
                item += source[at];
            }
        }
        return items;
    }
    // A field of the chart's own screen, whichever screen is current: each
    // occurrence's text without its amount edit ("1,234.50" is 1234.50).
    ScreenRecord* screen = chart.drawing_screen;
    const int count = fld_num_occurs_on_screen(screen, source.c_str());
    for (int occurrence = 1; occurrence <= count; ++occurrence) {
        ItemRef ref;
        fld_ref_init(&ref);
        std::string text;
        // An occurrence that does not resolve still adds an empty text below, so later items keep
        // their positions and go on matching the segments or ticks they belong to.
        if (fld_ref_resolve_on_screen(&ref, screen, source.c_str(), 0, 0, occurrence, REF_READ) != nullptr) {
            // The first call, without a buffer, asks for the length; the second fills a buffer one
            // longer, for the terminator. A negative length is taken as 0.
            const int length = fld_ref_get_text(nullptr, &ref);
            text.assign(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
            fld_ref_get_text(text.data(), &ref);
            fld_ref_amount_strip(&ref, text.data());
            // Stripping the amount edit can shorten the text within the buffer, so the string is
            // cut back to its terminator. Otherwise the leftover characters would count as part of
            // the item.
            text.resize(std::strlen(text.c_str()));
        }
        // The reference is released whether or not it was resolved.
        fld_ref_free(&ref, 0);
        items.push_back(std::move(text));
    }
    return items;
}

// Data items joined by blanks, an empty item as the library's empty value.
std::string data_text(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) {
        if (!out.empty()) out += ' ';
        // Since blanks separate the values, an empty item written as nothing would vanish and move
        // the following ones forward: "1", "" and "3" would read as two values instead of three.
        out += item.empty() ? kEmptyItem : item;
    }
    return out;
}

// A legend or label text as the library gets it: through the display
// translation table when one is installed.
std::string library_text(const std::string& text) { return xi_text_translate(XLATE_DISPLAY, text.c_str()); }

// The data texts of a chart: one per data set (x then y on an XY chart).
void draw_data(const ChartData& chart) {
    const int type = chart.type();
    const auto& ys = chart.at(CHART_Y_SOURCE).texts;
    const auto& xs = chart.at(CHART_X_SOURCE).texts;
    const size_t sets = type == CHART_PIE ? std::min<size_t>(ys.size(), 1) : ys.size();
    std::vector<std::string> texts;
    std::string previous_x;
    size_t samples = 0;
    // Bar and high-low charts draw at most as many items as a positive x-axis maximum says.
    size_t limit = 0;
    // The limit stays 0, meaning no limit, unless the maximum lies from 1 up to but not including
    // 1000000; this range also keeps the conversion to an integer within bounds. "5.7" draws at
    // most 5 items, while an empty or negative maximum draws them all.
    if (type == CHART_BAR || type == CHART_HIGH_LOW) {
        const auto& maxima = chart.at(CHART_AXIS_MAXIMUM).texts;
        const double maximum = maxima.empty() ? 0 : std::strtod(maxima[0].c_str(), nullptr);
        if (maximum >= 1 && maximum < 1e6) limit = static_cast<size_t>(maximum);
    }
    for (size_t i = 0; i < sets; ++i) {
        std::vector<std::string> y = source_items(chart, ys[i]);
        // Cuts surplus items but does not pad a shorter set, as resizing upwards would add empty
        // values.
        if (limit > 0 && y.size() > limit) y.resize(limit);
        if (type == CHART_XY) {
            // A set without an x source of its own takes the x values of the set before it, so one
            // list can serve several y sets.
            std::string x = i < xs.size() && !xs[i].empty() ? data_text(source_items(chart, xs[i])) : previous_x;
            // When there are no x values to reuse either, the items are numbered from 1, with at
            // least two numbers: three y items give "1 2 3", none give "1 2". The generated list
            // is remembered below and so also serves following sets without x values.
            if (x.empty()) {
                const size_t count = std::max<size_t>(y.size(), 2);
                for (size_t n = 1; n <= count; ++n) x += (n > 1 ? " " : "") + std::to_string(n);
            }
            previous_x = x;
            texts.push_back(x);
        }
        std::string y_text = data_text(y);
        // The counter moves on when a sample is used and not with the set number, so sets with
        // real data use up no samples. Once the four samples are spent, further empty sets stay
        // empty.
        if (y_text.empty() && scr_sample_data != 0 && samples < std::size(kSampleData)) y_text = kSampleData[samples++];
        texts.push_back(y_text);
    }
    // A chart whose texts are all empty makes no data call.
    const bool any = std::any_of(texts.begin(), texts.end(), [](const std::string& t) { return !t.empty(); });
    if (any) call_list(STI32_DATA, "Data", texts);
}

// Writes title and subtitle as free text lines placed from the top down, so it changes the
// library's text justification and size for a while. Both are set back at the end, because the
// legend and axes drawn afterwards depend on them.
void draw_titles(const ChartData& chart) {
    int horizontal = 0, vertical = 0;
    auto* get_just = reinterpret_cast<Sti32Outs>(entry(STI32_GET_TEXT_JUST));
    chart_warn(get_just != nullptr ? get_just(&horizontal, &vertical, nullptr) : -1, "GetTextJust");
    call_ints(STI32_TEXT_JUST, "TextJust/Title", {horizontal, 1});
    auto* line = reinterpret_cast<Sti32TextLine>(entry(STI32_TEXT_LINE));
    int position = 1000;
    if (const std::string& title = chart.at(CHART_TITLE).text; !title.empty()) {
        const int size = tenths(chart.at(CHART_TITLE_TEXT_SIZE).text);
        call_ints(STI32_TEXT_SIZE, "TextSize/title", {size});
        // The line moves down by twice the title's size: a title of size "2" becomes 20 tenths and
        // stands at 1000 - 40 = 960.
        position = 1000 - 2 * size;
        chart_warn(line != nullptr ? line(1, title.c_str(), 500, position) : -1, "TextLine/title");
    }
    if (const std::string& subtitle = chart.at(CHART_SUBTITLE).text; !subtitle.empty()) {
        const int size = tenths(chart.at(CHART_SUBTITLE_TEXT_SIZE).text);
        call_ints(STI32_TEXT_SIZE, "TextSize/subtitle", {size});
        // Counts from the title's position, or from 1000 without a title. A subtitle of size "1.2"
        // is 12 tenths and moves down by 18: to 942 below a title at 960, or to 982 alone.
        position -= size * 3 / 2;
        chart_warn(line != nullptr ? line(2, subtitle.c_str(), 500, position) : -1, "TextLine/subtitle");
    }
    call_ints(STI32_TEXT_SIZE, "TextSize/reinit", {tenths(chart.at(CHART_TEXT_SIZE).text)});
    call_ints(STI32_TEXT_JUST, "TextJust/Default", {horizontal, vertical});
}

// Sets placement, title and border of the legend; the texts of the sets follow in draw_data_sets.
// A text size below 0.01, which includes an empty one, means no legend. The size given to the
// library is at least 3 tenths even then, and the chart's general text size is put back at the
// end.
void draw_legend(const ChartData& chart, int foreground) {
    double size = std::strtod(chart.at(CHART_LEGEND_TEXT_SIZE).text.c_str(), nullptr);
    const bool legend = size >= 0.01;
    if (size <= 0.3) size = 0.3;
    call_ints(STI32_TEXT_SIZE, "TextSize/Legend", {static_cast<int>(size * 10)});
    const int placement = chart.at(CHART_LEGEND_PLACEMENT).number;
    bool appear = true;
    // Placement 89 sends no style, but the title and border below are still set.
    if (legend && placement != 89) {
        const std::string& x_position = chart.at(CHART_LEGEND_X_POSITION).text;
        const std::string& y_position = chart.at(CHART_LEGEND_Y_POSITION).text;
        int mode = 0, x = 0, y = 0;
        // Placement 87 takes its mode and location from the chart's own codes. Placement 88 uses
        // mode 3 with the anchors, provided both positions are filled. Everything else, including
        // 88 with a position missing, takes the constants of codes 90 and 94 and skips the border
        // settings.
        if (placement == 87) {
            mode = mapped(chart.at(CHART_LEGEND_IN_DATA_SPACE).number);
            x = mapped(chart.at(CHART_LEGEND_X_LOCATION).number);
            y = mapped(chart.at(CHART_LEGEND_Y_LOCATION).number);
        } else if (placement == 88 && !x_position.empty() && !y_position.empty()) {
            mode = 3;
            x = mapped(chart.at(CHART_LEGEND_X_ANCHOR).number);
            y = mapped(chart.at(CHART_LEGEND_Y_ANCHOR).number);
        } else {
            mode = mapped(90);
            x = y = mapped(94);
            appear = false;
        }
        call_ints(STI32_LEGEND_STYLE, "LegendStyle", {mode, x, y, tenths(x_position), tenths(y_position)});
    }
    if (legend) {
        auto* labels = reinterpret_cast<Sti32Texts>(entry(STI32_LEGEND_LABELS));
        const std::string title = library_text(chart.at(CHART_LEGEND_TITLE).text);
        chart_warn(labels != nullptr ? labels(title.c_str(), "") : -1, "LegendLabels");
        if (appear) {
            const int width = std::atoi(chart.at(CHART_LEGEND_BORDER_WIDTH).text.c_str());
            // Without a border the colour is 0. With one it is the foreground colour, except that
            // a foreground of 0 is replaced by 8.
            const int colour = width == 0 ? 0 : foreground != 0 ? foreground : 8;
            call_ints(STI32_LEGEND_APPEAR, "LegendAppear", {0, colour, width});
        }
    }
    call_ints(STI32_TEXT_SIZE, "TextSize", {tenths(chart.at(CHART_TEXT_SIZE).text)});
}

// The data sets of a chart other than a pie: appearance, legend texts and
// data values.
void draw_data_sets(const ChartData& chart, bool fixed) {
    const int type = chart.type();
    const int sets = chart.data_sets();
    const int style_code = type == CHART_XY ? CHART_XY_STYLE : CHART_BAR_STYLE;
    for (int i = 0; i < sets; ++i) {
        const auto at = static_cast<size_t>(i);
        // The lists of a chart can be shorter than its number of data sets, so a set without an
        // entry of its own reads as unset.
        auto item = [&](int code) {
            const auto& numbers = chart.at(code).numbers;
            return at < numbers.size() ? numbers[at] : CHART_UNSET;
        };
        const int style = item(style_code);
        const int data_colour = item(CHART_DATA_COLOR);
        // With fixed colours the sets take the cycle in turn, starting again with the thirteenth.
        // Otherwise bits 0-2 are the colour and bit 7 adds 8 for the bright half: 0x84 gives 4 + 8
        // = 12.
        const int colour = fixed ? kFixedColourCycle[i % 12] : (data_colour & 7) | ((data_colour & 0x80) != 0 ? 8 : 0);
        int width = 0;
        // These three styles get a line width, 1 when none is given; the others are sent with
        // width 0.
        if (style == 39 || style == 41 || style == 42) {
            const auto& widths = chart.at(CHART_LINE_WIDTH).texts;
            width = at < widths.size() && !widths[at].empty() ? std::atoi(widths[at].c_str()) : 1;
        }
        int marker = item(CHART_POINT_MARKER);
        // Marker 50 together with style 40 is sent as 51.
        if (marker == 50 && style == 40) marker = 51;
        call_ints(STI32_DATA_APPEAR, "DataAppear",
                  {i + 1, mapped(item(CHART_Y_AXIS)), mapped(style), slot_of(colour), 0, width,
                   mapped(item(CHART_LINE_STYLE)), 0, mapped(marker)});
    }
    double size = std::strtod(chart.at(CHART_LEGEND_TEXT_SIZE).text.c_str(), nullptr);
    const bool legend = size >= 0.01;
    if (size <= 0.21) size = 0.3;
    call_ints(STI32_TEXT_SIZE, "TextSize/Legend", {static_cast<int>(size * 10)});
    const auto& legends = chart.at(CHART_LEGEND).texts;
    const bool any = std::any_of(legends.begin(), legends.end(), [](const std::string& t) { return !t.empty(); });
    if (legend && any) {
        std::vector<std::string> texts;
        for (size_t k = 0; k < legends.size(); ++k) {
            // An XY chart sends two texts for a set, x and y, so the legend needs a gap between
            // its entries to stay in step: legends A and B go out as A, an empty text, B.
            if (type == CHART_XY && k > 0) texts.emplace_back();
            texts.push_back(library_text(legends[k]));
        }
        call_list(STI32_LEGEND, type == CHART_XY ? "Legend/XY" : "Legend", texts);
    }
    call_ints(STI32_TEXT_SIZE, "TextSize", {tenths(chart.at(CHART_TEXT_SIZE).text)});
    // Data value locations are sent for bar and high-low charts alone, with sets numbered from 1
    // as in the appearance call.
    if (type == CHART_BAR || type == CHART_HIGH_LOW) {
        for (int i = 0; i < sets; ++i) {
            const auto& locations = chart.at(CHART_DATA_VALUE_LOCATION).numbers;
            const int location = static_cast<size_t>(i) < locations.size() ? locations[static_cast<size_t>(i)] : CHART_UNSET;
            call_ints(STI32_DATA_VALUES, "DataValues", {i + 1, mapped(location)});
        }
    }
}

// Items joined by "|".
std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (size_t k = 0; k < items.size(); ++k) out += (k > 0 ? "|" : "") + items[k];
    return out;
}

// The pie segment styles by name (ignoring case); any other name is Normal.
int segment_style(const std::string& name) {
    static const std::pair<const char*, int> kStyles[] = {
        {"Normal", 34}, {"Explode", 35}, {"Prev", 36}, {"With Prev", 36}, {"Hidden", 37}};
    for (const auto& [text, code] : kStyles) {
        if (txt_strnicmp(text, name.c_str(), -1) == 0) return code;
    }
    return 34;
}

// Sends the labels, the shape and then the segments one by one. The chart is not const because the
// number of segments is recorded in it, which chart_draw copies back to the box's record.
void draw_pie(ChartData& chart) {
    auto* labels = reinterpret_cast<Sti32Text>(entry(STI32_PIE_CHAR_LABELS));
    const std::string text = library_text(joined(source_items(chart, chart.at(CHART_SEG_LABEL_SOURCE).text)));
    chart_warn(labels != nullptr ? labels(text.c_str()) : -1, "PieCharLabels");
    call_ints(STI32_PIE_LABEL_TYPE, "PieLabelType",
              {mapped(chart.at(CHART_SEG_LABEL_LOCATION).number), mapped(chart.at(28).number),
               mapped(chart.at(27).number)});
    // The diameter is multiplied by 5 where the sizes before it are multiplied by 10, and then
    // truncated: a diameter of "1.5" is sent as 7.
    call_ints(STI32_PIE_APPEAR, "PieAppear",
              {tenths(chart.at(23).text), tenths(chart.at(24).text),
               static_cast<int>(std::strtod(chart.at(CHART_PIE_DIAMETER).text.c_str(), nullptr) * 5),
               std::atoi(chart.at(CHART_PIE_START_ANGLE).text.c_str()), mapped(chart.at(22).number), 1, 1});
    if (chart.at(CHART_3D).number == CHART_3D_YES) {
        call_ints(STI32_3D_PIE, "3dPie",
                  {std::atoi(chart.at(CHART_VERT_ROTATION).text.c_str()), tenths(chart.at(CHART_DEPTH).text)});
    }
    const auto& ys = chart.at(CHART_Y_SOURCE).texts;
    // The number of segments is the number of items in the first y source, empty items included;
    // without a source there are no segments.
    const int count = ys.empty() ? 0 : static_cast<int>(source_items(chart, ys[0]).size());
    chart.drawing_segment_count = static_cast<int16_t>(count);
    const std::vector<std::string> styles = source_items(chart, chart.at(CHART_SEG_STYLE_SOURCE).text);
    // Twelve colours repeat, and in a pie the last segment touches the first. With 13 segments the
    // thirteenth would get the first one's colour next to it. When the last round holds one to six
    // segments, those among the last six that lie beyond the twelfth are therefore moved on by
    // half the cycle.
    const bool shifted = count > 12 && count % 12 >= 1 && count % 12 <= 6;
    for (int i = 0; i < count; ++i) {
        int entry_number = i % 12;
        // With 14 segments, indexes 12 and 13 take entries 6 and 7 instead of 0 and 1.
        if (shifted && i + 1 > 12 && i >= count - 6) entry_number = (i + 6) % 12;
        const auto at = static_cast<size_t>(i);
        // Segments beyond the end of the style list are drawn as Normal.
        const int style = at < styles.size() ? segment_style(styles[at]) : 34;
        call_ints(STI32_PIE_SEGMENT, "PieSegment", {i + 1, slot_of(kFixedColourCycle[entry_number]), 0, 0, mapped(style)});
    }
}

// Turns the rotation texts into the library's angles, the vertical one counted from 90 downwards.
// A rotation that is given but comes out as 0 is sent as 1. So "0" and "30" give 1 and 60, a
// vertical "90" gives 1, and with both texts empty the angles are 0 and 89. The depth is at least
// 1.
void draw_3d(const ChartData& chart) {
    const std::string& h_text = chart.at(CHART_HORIZ_ROTATION).text;
    const std::string& v_text = chart.at(CHART_VERT_ROTATION).text;
    int horizontal = std::atoi(h_text.c_str());
    if (horizontal == 0 && !h_text.empty()) horizontal = 1;
    int vertical = 90 - std::atoi(v_text.c_str());
    if (vertical == 0 && !v_text.empty()) vertical = 1;
    if (vertical == 90 && h_text.empty()) vertical = 89;
    call_ints(STI32_3D_APPEAR, "3dAppear", {horizontal, vertical, std::max(tenths(chart.at(CHART_DEPTH).text), 1)});
}

void draw_axes(const ChartData& chart, int foreground) {
    auto text_of = [&](int code, size_t axis) -> std::string {
        const auto& items = chart.at(code).texts;
        return axis < items.size() ? items[axis] : std::string();
    };
    auto number_of = [&](int code, size_t axis) {
        const auto& items = chart.at(code).numbers;
        return axis < items.size() ? items[axis] : CHART_UNSET;
    };
    // The entries are looked up once before the loop, since they are the same for all axes. One
    // that is missing is reported again for each axis that would have used it.
    auto* label = reinterpret_cast<Sti32AxisLabel>(entry(STI32_AXIS_LABEL));
    auto* scale = reinterpret_cast<Sti32AxisScale>(entry(STI32_AXIS_SCALE));
    auto* tick = reinterpret_cast<Sti32TickMark>(entry(STI32_TICK_MARK));
    auto* format = reinterpret_cast<Sti32NumericFormat>(entry(STI32_TICK_LABEL_NUMERIC_FORMAT));
    auto* labels = reinterpret_cast<Sti32TickLabels>(entry(STI32_TICK_LABEL_CHAR));
    for (int axis = 0; axis < CHART_AXES; ++axis) {
        const auto at = static_cast<size_t>(axis);
        // The translated label is a temporary string that lives until the whole call is finished,
        // so its pointer is good for the library call but must not be kept beyond it.
        chart_warn(label != nullptr ? label(axis, library_text(text_of(CHART_AXIS_LABEL, at)).c_str(),
                                            mapped(number_of(CHART_AXIS_LABEL_LOCATION, at)))
                                    : -1,
                   "AxisLabel");
        const int scale_code = number_of(CHART_AXIS_SCALE, at);
        call_ints(STI32_AXIS_TYPE, "AxisType", {axis, mapped(scale_code)});
        const std::string minimum = text_of(CHART_AXIS_MINIMUM, at), maximum = text_of(CHART_AXIS_MAXIMUM, at);
        const double low = std::strtod(minimum.c_str(), nullptr), high = std::strtod(maximum.c_str(), nullptr);
        const bool linear = scale_code == 72;
        // Mode 2 makes a given bound count, mode 1 leaves it out. On a linear scale, code 72, a
        // bound that is filled in counts; on other scales it must also be above 0. A minimum of
        // "0" is thus used on a linear axis and ignored on the others.
        const int low_mode = !minimum.empty() && (linear || low > 0) ? 2 : 1;
        const int high_mode = !maximum.empty() && (linear || high > 0) ? 2 : 1;
        chart_warn(scale != nullptr ? scale(axis, low_mode, high_mode, low, high) : -1, "AxisScale");
        call_ints(STI32_AXIS_APPEAR, "AxisAppear", {axis, mapped(number_of(CHART_AXIS_LOCATION, at)), foreground, 1});
        chart_warn(tick != nullptr ? tick(axis, 0, 0, 0, std::strtod(text_of(CHART_TICK_MAJOR, at).c_str(), nullptr),
                                          std::strtod(text_of(CHART_TICK_MINOR, at).c_str(), nullptr),
                                          mapped(number_of(CHART_TICK_STYLE, at)),
                                          mapped(number_of(CHART_TICK_GRID_STYLE, at)), foreground,
                                          std::atoi(text_of(CHART_TICK_WIDTH, at).c_str()))
                                   : -1,
                   "TickMark");
        chart_warn(format != nullptr ? format(axis, 0, 12312, 0, "", "") : -1, "TickLabelNumericFormat");
        const std::string source = text_of(CHART_TICK_LABEL_SOURCE, at);
        if (!source.empty()) {
            const std::string text = library_text(joined(source_items(chart, source)));
            chart_warn(labels != nullptr ? labels(axis, 0, text.c_str()) : -1, "TickLabelChar");
        }
        // Type 2 goes with the label texts sent just above, type 1 with an axis that has no label
        // source.
        call_ints(STI32_TICK_LABEL_TYPE, "TickLabelType", {axis, 0, source.empty() ? 1 : 2});
    }
}

// A colour of the box's attribute: bits 0-2 and bit 7 (bright) for the
// foreground, bits 8-10 and bit 15 for the background.
int attribute_colour(uint32_t attribute, bool background) {
    // The background bits are shifted down to where the foreground bits lie, so one formula reads
    // both. The attribute 0x8704 gives foreground 4 and, from 0x87, background 7 + 8 = 15.
    const uint32_t bits = background ? attribute >> 8 : attribute;
    return static_cast<int>((bits & 7) | ((bits & 0x80) != 0 ? 8 : 0));
}

// The library's fonts by name (compared ignoring case).
int library_font(const std::string& name) {
    static const std::pair<const char*, int> kFonts[] = {
        {"Default", 1},         {"GRAPH Stroke", 0},    {"GRAPH Simplex", 1},  {"GRAPH Duplex", 2},
        {"GRAPH Complex", 3},   {"GRAPH Triplex", 4},   {"GRAPH Greek", 5},    {"GRAPH Script", 6},
        {"GRAPH Gothic", 7},    {"GRAPH Swiss", 8},     {"GRAPH Swisslt", 9},  {"GRAPH Swissbd", 10},
        {"GRAPH Optima", 11},   {"GRAPH Palatino", 12}, {"GRAPH Palintinox", 13}, {"GRAPH Century", 14},
        {"GRAPH OCR", 15},      {"GRAPH Geometric", 16}, {"GRAPH Stencil", 17}};
    for (const auto& [text, number] : kFonts) {
        if (txt_strnicmp(text, name.c_str(), -1) == 0) return number;
    }
    return -1;
}

// The box's font: a font of the library's own by its number, else (when the
// presentation layer answers 3 to 4613) the face name up to its first "-".
void draw_font(BoxObject* box) {
    int font = 0, style = 0, third = 0;
    auto* query = reinterpret_cast<Sti32Outs>(entry(STI32_TEXT_FONT_QUERY));
    // Reads the current font mainly for its third value, the colour that draw_settings put there
    // just before. Both font calls below pass it on unchanged, so the new font keeps the
    // foreground colour.
    chart_warn(query != nullptr ? query(&font, &style, &third) : -1, "TextFontQuery");
    const ObjectId id = pr_id_of(0, OBJ_KIND_BOX, box);
    const char* name_value = sm_prop_get_str(id, sm_prop_name_to_id("font_name"));
    const std::string name = name_value != nullptr ? name_value : "";
    // Each is 1 when on (other answers: off, or the default of the font).
    const bool bold = sm_prop_get_int(id, sm_prop_name_to_id("bold")) == 1;
    const bool italic = sm_prop_get_int(id, sm_prop_name_to_id("italic")) == 1;
    const bool underlined = sm_prop_get_int(id, sm_prop_name_to_id("underlined")) == 1;
    if (const int number = library_font(name); number >= 0) {
        // Italic is 1, bold 2 and underlined 4 here, but the face call further down uses 1, 8 and
        // 16. Bold italic is 3 in this call and 9 in the other, so the two sums cannot be
        // exchanged.
        call_ints(STI32_TEXT_FONT, "TextFont", {number, (italic ? 1 : 0) | (bold ? 2 : 0) | (underlined ? 4 : 0), third});
        return;
    }
    ControlHook control = xi_control_hook();
    if (name.empty() || control == nullptr || control(PI_CTL_DRIVER_KIND, 0, nullptr) != 3) return;
    // A name without "-" is used whole; "helv-bold" becomes "helv", with weight and slant coming
    // from the properties read above.
    const std::string face = name.substr(0, name.find('-'));
    auto* text_face = reinterpret_cast<Sti32Face>(entry(STI32_TEXT_FACE));
    chart_warn(text_face != nullptr ? text_face(face.c_str(), (italic ? 1 : 0) | (bold ? 8 : 0) | (underlined ? 16 : 0), third)
                                    : -1,
               "TextFace");
}

// Sends a complete chart in a fixed order: colours first, because later calls refer to their slots
// and numbers, then fonts, data, titles, legend and the parts special to the type. It works on the
// caller's copy, in which defaults are already filled in, and leaves the foreground, text size and
// segment count there for chart_draw to pick up.
void draw_settings(BoxObject* box, ChartData& chart) {
    ScreenRecord* screen = box->header.owner;
    // source_items looks fields up on this screen, so it has to be set before the data are drawn.
    chart.drawing_screen = screen;
    // A report's charts take the fixed colours; the report writer is asked
    // only while no second object hook is installed.
    const bool fixed = rw_event_hook != nullptr && obj_event_hook2 == nullptr && screen != nullptr &&
                       rw_event_hook(RW_EV_IS_REPORT, 0, screen) > 0;
    call_void(STI32_NEW, "New");
    const std::vector<Rgb>& colours = app_colours();
    // The library gets 8-bit components, taken from the high byte: 0xA8A8 is sent as 0xA8, which
    // is 168.
    auto component = [](unsigned value) { return static_cast<int>((value >> 8) & 0xFF); };
    auto rgb_of = [&](int i) -> Rgb {
        if (!fixed) return colours[static_cast<size_t>(i)];
        const unsigned grey = kFixedGreys[i];
        return {grey, grey, grey};
    };
    for (int i = 0; i < 16; ++i) {
        const Rgb c = rgb_of(i);
        call_ints(STI32_COLOR_DS, "Color/ds", {slot_of(i), component(c.red), component(c.green), component(c.blue), 0});
    }
    // Foreground and background start as colours 0 and 15. A chart with fixed colours keeps this
    // pair; for others the presentation layer is asked, and without one the box's attribute
    // decides.
    Rgb f = rgb_of(0), b = rgb_of(15);
    if (!fixed) {
        ControlHook control = xi_control_hook();
        PiGraphColoursRecord pair{box, {}, {}};
        if (control == nullptr) {
            f = rgb_of(attribute_colour(box->attribute, false));
            b = rgb_of(attribute_colour(box->attribute, true));
        } else if (control(PI_CTL_GRAPH_COLOURS, 0, &pair) == 0) {
            // The presentation layer's own pair for the box: its line and
            // background colours. A non-zero answer keeps colours 0 and 15.
            f = {pair.pen[0], pair.pen[1], pair.pen[2]};
            b = {pair.fill[0], pair.fill[1], pair.fill[2]};
        }
    }
    // The result of this call is the number by which the library knows the colour. The legend, the
    // axes and the text font use it, so it is kept and not merely checked.
    const int foreground = call_ints(STI32_COLOR, "Color/fg", {component(f.red), component(f.green), component(f.blue), 0});
    const int background = call_ints(STI32_COLOR, "Color/bg", {component(b.red), component(b.green), component(b.blue), 0});
    chart.drawing_foreground = static_cast<int16_t>(foreground);
    call_ints(STI32_CHART_APPEAR, "ChartAppear", {background, background, 0, 0, 0, 1000, 1000});
    int font = 0, style = 0, third = 0;
    auto* query = reinterpret_cast<Sti32Outs>(entry(STI32_TEXT_FONT_QUERY));
    chart_warn(query != nullptr ? query(&font, &style, &third) : -1, "TextFontQuery");
    // Font and style are handed back as just read, so that this call changes the colour alone.
    call_ints(STI32_TEXT_FONT, "TextFont/Color", {font, style, foreground});
    chart.drawing_text_size = static_cast<int16_t>(tenths(chart.at(CHART_TEXT_SIZE).text));
    call_ints(STI32_TEXT_SIZE, "TextSize/init", {chart.drawing_text_size});
    draw_font(box);
    draw_data(chart);
    const int type = chart.type();
    const bool bars = type == CHART_BAR || type == CHART_HIGH_LOW;
    call_ints(STI32_CHART_TYPE, "ChartType",
              {mapped(type), bars ? mapped(chart.at(CHART_BAR_TYPE).number) : 0, mapped(chart.at(CHART_ORIENTATION).number),
               mapped(chart.at(CHART_3D).number)});
    call_ints(STI32_ASPECT, "Aspect", {0, 0});
    draw_titles(chart);
    draw_legend(chart, foreground);
    // A pie has no axes and sets up its own segments and 3D view, so the steps below do not apply
    // to it.
    if (type == CHART_PIE) {
        draw_pie(chart);
        return;
    }
    draw_data_sets(chart, fixed);
    if (chart.at(CHART_3D).number == CHART_3D_YES) draw_3d(chart);
    draw_axes(chart, foreground);
}

}  // namespace

void* chart_library_entry(int ordinal) { return entry(ordinal); }

// Reports a negative result and returns nothing, leaving the caller to go on or give up. A missing
// Begin prints "sm_ChartWarning: chart <Begin> failed: -1". Results of 0 and above pass silently.
void chart_warn(int result, const char* name) {
    if (result >= 0) return;
    const std::string line = std::string("sm_ChartWarning: chart <") + name + "> failed: " + std::to_string(result);
    sm_err_print(line.c_str(), 1);
}

// Mode 1 starts the support, 0 stops it, and 2 stops it and disables it for the rest of the run.
// The answer is the state reached, so callers that need the library compare it with 1. Once
// disabled, requests return 0 without repeating the warnings.
int chart_support_set(int mode) {
    Support& s = support();
    if (s.disabled) return 0;
    bool failed = false;
    if (!graph_files_located()) {
        sm_err_print("sm_ChartWarning: missing graph files in $SMPATH", 1);
        failed = true;
    }
    // Begin is called on the change from 0 to 1 alone. Asking for mode 1 while running skips it
    // and answers 1, so the exports can ask at their start without keeping track.
    if (mode == 1 && s.state == 0 && !failed) {
        const int result = call_void(STI32_BEGIN, "Begin");
        if (result == -1) sm_err_print("sm_ChartWarning: probably due to missing graph files in $PATH (gdsp)", 1);
        if (result < 0) {
            failed = true;
        } else {
            // The hook is handed to the presentation layer after Begin has succeeded.
            pi_chart_hook() = chart_hook;
        }
    } else if (mode != 1 && s.state == 1) {
        call_void(STI32_END, "End");
    }
    if (mode == 2 || failed) {
        s.disabled = true;
        s.state = 0;
        // Registers the release for the end of the run, which clears the disabled mark but starts
        // nothing by itself.
        startup_at_end(enable_after_run);
    } else {
        s.state = mode;
    }
    return s.state;
}

int chart_support_state() { return support().state; }

// Hands the presentation layer its ways into chart support as function pointers, so it can set,
// query, draw and notify through this one record.
void chart_support_install() {
    PiChartSupport functions;
    functions.set = chart_support_set;
    functions.state = chart_support_state;
    functions.draw = chart_draw;
    functions.field_changed = chart_notify_field_change;
    pi_chart_support_install(functions);
}

// The meaning of object depends on the operation: a field record for 2, an int to be filled with 1
// or 0 for 3, unused for 0 and 1. Operation 2 passes no value, so sources whose names do not
// resolve are not taken as matches. Other operations are ignored.
void chart_hook(int operation, int, void* object) {
    switch (operation) {
        case 0: chart_support_set(0); break;
        case 1: chart_support_set(1); break;
        case 2: chart_notify_field_change(static_cast<FieldRecord*>(object), nullptr); break;
        case 3:
            if (object != nullptr) *static_cast<int*>(object) = support().state == 1 ? 1 : 0;
            break;
        default: break;
    }
}

// Fills the library's current chart from the box; putting it on a device is left to the caller. A
// box without a chart record is not an error and gives 0, and failed library calls are reported as
// warnings while the result stays 0.
int chart_draw(BoxObject* box) {
    if (support().state != 1) return kNotRunning;
    ChartRecord* record = chart_record_of(box);
    if (record == nullptr) return 0;
    // A chart file set for the box takes the place of its settings: it is opened as it stands, and
    // no defaults or data are applied.
    if (record->data->chart_file) {
        call_void(STI32_NEW, "New");
        auto* open = reinterpret_cast<Sti32Open>(entry(STI32_OPEN));
        chart_warn(open != nullptr ? open(record->data->chart_file->c_str(), 0) : -1, "Open");
        return 0;
    }
    try {
        // Defaults and sample sources go into a copy, so they do not become settings of the box.
        // Of the results, the foreground, text size and segment count are copied back to the
        // record.
        ChartData chart = *record->data;
        if (scr_sample_data != 0 && chart.data_sets() == 0) {
            // A high-low chart gets two sample sets, other types one.
            chart.at(CHART_Y_SOURCE).texts.assign(chart.type() == CHART_HIGH_LOW ? 2 : 1, kSampleSource);
        }
        chart_record_defaults(chart, 1);
        draw_settings(box, chart);
        record->data->drawing_foreground = chart.drawing_foreground;
        record->data->drawing_text_size = chart.drawing_text_size;
        record->data->drawing_segment_count = chart.drawing_segment_count;
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 0;
}

// Goes through the window stack from the top down and marks the boxes whose charts take data or
// labels from the field. Drawing happens elsewhere, so several changes in a row cost no more than
// marks. Without a running library, a field or a control hook there is nothing to do.
void chart_notify_field_change(FieldRecord* field, const char* value) {
    ControlHook control = xi_control_hook();
    if (field == nullptr || support().state != 1 || control == nullptr) return;
    // Sample data stands in for the data of screens open for editing: there
    // only their fields and charts take part.
    const auto excluded = [](const ScreenRecord* screen) {
        return scr_sample_data != 0 && (screen == nullptr || (screen->flags & SCR_EDIT_MODE) == 0);
    };
    if (excluded(field->header.owner)) return;
    const ObjectId field_id = pr_id_of(0, OBJ_KIND_WIDGET, field);
    for (ScreenRecord* screen = scr_window_stack().top; screen != nullptr; screen = screen->below) {
        if (excluded(screen)) continue;
        for (BoxObject* box = screen->boxes; box != nullptr; box = box->next) {
            const ChartRecord* record = chart_record_of(box);
            if (record != nullptr && chart_uses(*record->data, field_id, value)) control(PI_CTL_GRAPH_MARK_2048, 0, box);
        }
    }
}

// A file is accepted together with the library's own format name, compared exactly; a missing or
// different format is refused and leaves the record as it was. A null file removes the earlier
// one, whatever the format says, and the chart is drawn from its settings again.
int chart_set_file(BoxObject* box, const char* file, const char* format) {
    ChartRecord* record = (box != nullptr && (box->flags & BOX_CHART) != 0) ? chart_record_of(box) : nullptr;
    if (record == nullptr) return kNotChart;
    if (file != nullptr && (format == nullptr || std::strcmp(format, kOwnFormat) != 0)) return kBadFormat;
    if (file != nullptr) {
        record->data->chart_file = file;
    } else {
        record->data->chart_file.reset();
    }
    // Both setting and removing a file change what the box shows, so the box is marked in either
    // case.
    if (ControlHook control = xi_control_hook()) control(PI_CTL_GRAPH_MARK_2048, 0, box);
    return 0;
}

// End must run while the library is still loaded, hence before the handle is closed. Clearing the
// state and both pointers makes a second call do nothing and lets a later use load the library
// afresh. Entries fetched earlier must not be called after this.
void chart_library_close() {
    Support& s = support();
    if (s.state == 1) {
        call_void(STI32_END, "End/Exit");
        s.state = 0;
    }
    if (s.library != nullptr) dynlib_close(s.library);
    s.library = nullptr;
    s.lookup = nullptr;
}

void chart_close_at_exit_register() {
    static bool registered = false;
    // The static flag keeps the close from being registered more than once, however often this is
    // called.
    if (!registered) std::atexit(chart_library_close);
    registered = true;
}

namespace {

// chart_export and chart_export_gif_map report a failed library call as this one code.
// chart_file_render and chart_file_to_gif return the library's result with its sign turned
// instead, so there a result of -5 comes back as 5 and positive values are errors too.
constexpr int kLibraryFailed = -3;
constexpr int kCannotStart = -4;
constexpr int kPresentationRendered = -18;

bool is_chart_box(const BoxObject* box) { return box != nullptr && (box->flags & BOX_CHART) != 0; }

// Device (name, output) and Draw (1); the first negative result, or 0.
int device_draw(const char* device, const char* output, const char* device_name, const char* draw_name) {
    auto* device_op = reinterpret_cast<Sti32Texts>(entry(STI32_DEVICE));
    int result = device_op != nullptr ? device_op(device, output) : -1;
    chart_warn(result, device_name);
    // Nothing is drawn when the device was refused.
    if (result < 0) return result;
    result = call_ints(STI32_DRAW, draw_name, {1});
    return result < 0 ? result : 0;
}

}  // namespace

int chart_export(BoxObject* box, const char* output, const char* device) {
    if (!is_chart_box(box)) return kNotChart;
    // The answer need not be looked at: if the start failed, chart_draw finds the state is not 1
    // and returns -7, which is passed on.
    chart_support_set(1);
    if (const int drawn = chart_draw(box); drawn != 0) return drawn;
    int result = 0;
    // The library's own format is written by a save of the current chart, without choosing a
    // device or drawing. Other devices, a null one included, go through Device and Draw.
    if (device != nullptr && std::strcmp(device, kOwnFormat) == 0) {
        auto* save = reinterpret_cast<Sti32Text>(entry(STI32_SAVE));
        result = save != nullptr ? save(output) : -1;
        chart_warn(result, "Save/Dump");
    } else {
        result = device_draw(device, output, "Device/Dump", "Draw/Dump");
    }
    return result < 0 ? kLibraryFailed : 0;
}

// Opens a stored chart as the library's current one and renders it. The format is checked before
// the library is started, so a wrong format does not cause a load. Failed library calls come back
// as positive numbers, the checks made here as negative ones.
int chart_file_render(const char* file, const char* format, const char* output, const char* device) {
    if (format == nullptr || std::strcmp(format, kOwnFormat) != 0) return kBadFormat;
    if (chart_support_set(1) != 1) return kCannotStart;
    auto* open = reinterpret_cast<Sti32Open>(entry(STI32_OPEN));
    const int opened = open != nullptr ? open(file, 0) : -1;
    chart_warn(opened, "Open");
    if (opened < 0) return -opened;
    // The library draws to every device but "wmf", which is left to the presentation layer. That
    // request carries just the output name, so the chart file must already have been opened above.
    if (device == nullptr || std::strcmp(device, "wmf") != 0) {
        const int result = device_draw(device, output, "Device", "Draw");
        return result < 0 ? -result : 0;
    }
    ControlHook control = xi_control_hook();
    if (control == nullptr) return kBadFormat;
    const int answer = control(PI_CTL_CHART_EXPORT, 0, const_cast<char*>(output));
    // The answer -18 stands for a finished rendering and becomes 0. An answer of 0 becomes 14, and
    // others change sign, so -4 is returned as 4.
    if (answer == kPresentationRendered) return 0;
    if (answer == 0) return 14;
    return -answer;
}

// Opens the file, sets the image size, then the transparent colour if wanted, and draws last, so
// that the settings are in place when the image is made. The first failing step ends it with the
// library's result as a positive number.
int chart_file_to_gif(const char* file, const char* output, int width, int height, int transparent) {
    if (chart_support_set(1) != 1) return kCannotStart;
    auto* open = reinterpret_cast<Sti32Open>(entry(STI32_OPEN));
    int result = open != nullptr ? open(file, 0) : -1;
    chart_warn(result, "Open");
    if (result < 0) return -result;
    result = call_ints(STI32_IMAGE_CONFIGURE_SIZE, "ImageConfigureSize", {width, height});
    if (result < 0) return -result;
    if (transparent != 0) {
        // The colour to make transparent is the chart's own background, which is read back from
        // the opened chart. The other five values are not needed but still require places for the
        // library to write to.
        int background = -1, unused[5] = {};
        auto* query = reinterpret_cast<Sti32ChartAppearQuery>(entry(STI32_R_CHART_APPEAR));
        result = query != nullptr ? query(&background, &unused[0], &unused[1], &unused[2], &unused[3], &unused[4]) : -1;
        chart_warn(result, "rChartAppear");
        if (result < 0) return -result;
        result = call_ints(STI32_IMAGE_CONFIGURE_TRANSPARENCY, "ImageConfigureTransparency", {background});
        if (result < 0) return -result;
    }
    result = device_draw("gif87a", output, "Device", "Draw");
    return result < 0 ? -result : 0;
}

// Runs as a chain in which a step is taken if the result so far is not negative; the first failure
// thus falls through to the end and gives -3. The chart file is opened before the working
// directory may change, so a relative name for it is resolved from the caller's directory.
int chart_export_gif_map(const char* chart_file, const char* image_file, int width, int height, int transparent) {
    if (chart_support_set(1) != 1) return kCannotStart;
    auto* open = reinterpret_cast<Sti32Open>(entry(STI32_OPEN));
    int result = open != nullptr ? open(chart_file, 0) : -1;
    chart_warn(result, "Open");
    // The size is sent when both numbers are above 0; otherwise the step is skipped and does not
    // count as a failure.
    if (result >= 0 && width > 0 && height > 0) result = call_ints(STI32_IMAGE_CONFIGURE_SIZE, "ImageConfigureSize", {width, height});
    if (result >= 0) result = call_ints(STI32_IMAGE_CONFIGURE_INTERLACE, "ImageConfigureInterlace", {1});
    int background = -1, unused[5] = {};
    if (result >= 0) {
        auto* query = reinterpret_cast<Sti32ChartAppearQuery>(entry(STI32_R_CHART_APPEAR));
        result = query != nullptr ? query(&background, &unused[0], &unused[1], &unused[2], &unused[3], &unused[4]) : -1;
        chart_warn(result, "rChartAppear");
    }
    if (result >= 0 && transparent != 0) {
        result = call_ints(STI32_IMAGE_CONFIGURE_TRANSPARENCY, "ImageConfigureTransparency", {background});
    }
    if (result >= 0) {
        // A name in the short form (its first dot followed by three characters
        // that end it) goes to the library whole; any other is exported from
        // its own directory under its bare name, the working directory given
        // back afterwards.
        const std::string name = image_file != nullptr ? image_file : "";
        const size_t dot = name.find('.');
        // "pic.gif" has three characters after its first dot and is short; so is "out/pic.gif",
        // which is passed whole. In "out/pic.v2.gif" six characters follow the first dot, so the
        // export moves to "out" and writes "pic.v2.gif". A name without a dot is not short either.
        const bool short_form = dot != std::string::npos && name.size() - dot - 1 == 3;
        char remembered[261] = "";
        bool moved = false;
        std::string bare = name;
        if (!short_form) {
            const size_t slash = name.find_last_of('/');
            // The move is tried only when the current directory could be read, since there would
            // be no way back otherwise. Then, as with a name without a slash, the name is passed
            // on whole.
            if (slash != std::string::npos && sm_getcwd(remembered, sizeof remembered) != nullptr) {
                const std::string directory = slash == 0 ? "/" : name.substr(0, slash);
                moved = sm_chdir(directory.c_str()) == 0;
                // The bare name is right only from inside the directory, so it replaces the full
                // name after the change has succeeded.
                if (moved) bare = name.substr(slash + 1);
            }
        }
        auto* image_map = reinterpret_cast<Sti32ImageMap>(entry(STI32_EXPORT_GIF_IMAGE_MAP));
        result = image_map != nullptr ? image_map(1, bare.c_str()) : -1;
        chart_warn(result, "ExportGIFImageMap");
        // Failing to return counts as a failure even after a successful export, because the
        // process would be left in another directory and later relative names would go astray.
        if (moved && sm_chdir(remembered) != 0) result = -1;
    }
    return result < 0 ? kLibraryFailed : 0;
}
