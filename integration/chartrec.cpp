// Chart boxes: the chart record, its table, its screen-file form, defaults,
// translation, validation and property access; see chartrec.h.
#include "integration/chartrec.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/alloc.h"
#include "foundation/bigendian.h"
#include "foundation/kvfile.h"
#include "pi/pihooks.h"
#include "props/corevocab.h"
#include "props/propapi.h"
#include "screens/screenrec.h"
#include "screens/scrfile.h"
#include "screens/widgetnew.h"
#include "sm_msg.h"
#include "sm_prop.h"
#include "zel/calc.h"

namespace {

constexpr unsigned T = CHART_F_TEXT;
constexpr unsigned N = CHART_F_NUMBER;
constexpr unsigned L = CHART_F_LIST;
// DS carries the list bit as well, so a row marked per data set also counts as a list and its
// values live in texts or numbers, one item for each data set.
constexpr unsigned DS = CHART_F_DATA_SET | CHART_F_LIST;
constexpr unsigned PIE = CHART_F_PIE;
constexpr unsigned BAR = CHART_F_BAR;
constexpr unsigned XY = CHART_F_XY;
// Class bits say which chart types a row applies to; a row with none applies to them all. A row
// can carry several, and availability tests them against the one bit of the chart's current type.
constexpr unsigned NOT_PIE = CHART_F_BAR | CHART_F_XY | CHART_F_HIGH_LOW;
// Leaves out the high-low bit, so on a high-low chart these rows are refused for indexes 0 to 3
// and accepted from index 4, where availability switches to the bar bit.
constexpr unsigned LINES = CHART_F_PIE | CHART_F_BAR | CHART_F_XY;

// The table before start-up: text rows without a default have null, number
// rows are made required at start-up.
const ChartRow kRowsAsDeclared[] = {
    {10, T, nullptr, 0},        {11, T, nullptr, 0},        {55, T, "2", 0},
    {56, T, "5", 0},            {57, T, "4", 0},            {58, T, "2", 0},
    {6, N, nullptr, 1},         {7, N | BAR, nullptr, 11},  {9, N | NOT_PIE, nullptr, 18},
    {8, N, nullptr, 19},        {19, T | PIE, nullptr, 0},  {20, T | PIE, nullptr, 0},
    {21, T | PIE, "0", 0},      {22, N | PIE, nullptr, 33}, {23, T | PIE, "50", 0},
    {24, T | PIE, "50", 0},     {25, T | PIE | CHART_F_REQUIRED, "30", 0},
    {26, N | PIE, nullptr, 23}, {27, N | PIE, nullptr, 25}, {28, N | PIE, nullptr, 31},
    {1, T | DS | XY, nullptr, 0},   {2, T | DS, nullptr, 0},         {14, N | DS | BAR, nullptr, 38},
    {13, N | DS | XY, nullptr, 39}, {15, N | DS | LINES, nullptr, 45}, {17, T | DS | LINES, "1", 0},
    {16, N | DS | LINES, nullptr, 50}, {18, N | DS, nullptr, 64},    {54, N | DS | BAR, nullptr, 66},
    {12, T | DS, nullptr, 0},       {59, N | DS, nullptr, 0},
    {29, T | L | NOT_PIE, nullptr, 0}, {30, T | L | NOT_PIE, nullptr, 0}, {31, N | L | NOT_PIE, nullptr, 72},
    {32, N | L | NOT_PIE, nullptr, 75}, {33, T | L | NOT_PIE, nullptr, 0}, {34, N | L | NOT_PIE, nullptr, 69},
    {35, T | L | NOT_PIE, nullptr, 0}, {36, T | L | NOT_PIE, nullptr, 0}, {37, N | L | NOT_PIE, nullptr, 81},
    {38, N | L | NOT_PIE, nullptr, 83}, {39, T | L | NOT_PIE, "1", 0}, {40, T | L | NOT_PIE, nullptr, 0},
    {41, T, nullptr, 0},        {42, T, "0", 0},            {43, N, nullptr, 89},
    {44, N, nullptr, 92},       {45, N, nullptr, 95},       {46, N, nullptr, 97},
    {49, N, nullptr, 100},      {50, N, nullptr, 103},      {47, T, nullptr, 0},
    {48, T, nullptr, 0},        {51, T | NOT_PIE, nullptr, 0}, {52, T, "20", 0},
    {53, T, "10", 0},
};

// Internal code → external value, per setting; named says whether the code
// is in the setting's choice list.
struct Translation {
    // The setting's code, the same number as in the table rows and in the screen-file entries.
    int code;
    // The form kept in ChartSetting and written to screen files.
    int internal;
    // The form that property callers pass and receive.
    int external;
    bool named;
};
// Both lookups take the first match for a setting, so an internal code and an external value
// should each appear once per setting. Setting 26 turns external 10 into 22, but as that row is
// not named while 23 and 24 are, the choice check refuses 22. Setting 54 has no named row at all,
// so the check accepts any number for it.
const Translation kTranslations[] = {
    {6, 1, 10, true},    {6, 2, 11, true},    {6, 3, 12, true},    {6, 4, 13, true},
    {7, 11, 20, true},   {7, 12, 21, true},   {7, 14, 22, true},   {7, 15, 23, true},   {7, 16, 24, true},
    {8, 19, 0, true},    {8, 20, 1, true},    {9, 18, 1, true},    {9, 17, 0, true},
    {22, 32, 0, true},   {22, 33, 1, true},
    {26, 22, 10, false}, {26, 23, 11, true},  {26, 24, 12, true},
    {27, 25, 0, true},   {27, 27, 10, true},  {27, 28, 11, true},
    {28, 29, 0, true},   {28, 30, 10, true},  {28, 31, 11, true},
    {14, 38, 11, true},  {14, 39, 41, true},  {14, 42, 42, true},  {14, 40, 43, true},  {14, 41, 44, true},
    {14, 43, 45, true},
    {13, 42, 42, true},  {13, 39, 41, true},  {13, 40, 43, true},
    {15, 44, 0, true},   {15, 45, 50, true},  {15, 46, 51, true},  {15, 47, 52, true},  {15, 48, 53, true},
    {15, 49, 54, true},
    {16, 50, 0, true},   {16, 51, 46, true},  {16, 52, 43, true},  {16, 53, 42, true},  {16, 54, 79, true},
    {16, 55, 88, true},  {16, 56, 115, true}, {16, 57, 100, true}, {16, 58, 116, true}, {16, 59, 99, true},
    {16, 60, 83, true},  {16, 61, 68, true},  {16, 62, 84, true},  {16, 63, 67, true},
    {18, 64, 80, true},  {18, 65, 81, true},
    {54, 66, 0, false},  {54, 67, 10, false}, {54, 68, 11, false},
    {34, 69, 110, true}, {34, 70, 111, true}, {34, 71, 0, true},
    {31, 72, 90, true},  {31, 73, 91, true},
    {32, 75, 100, true}, {32, 76, 101, true}, {32, 77, 102, true}, {32, 78, 0, true},
    {37, 80, 10, true},  {37, 81, 11, true},  {37, 82, 1, true},   {37, 79, 0, true},
    {38, 84, 50, true},  {38, 85, 51, true},  {38, 86, 52, true},  {38, 83, 0, true},
    {43, 87, 120, true}, {43, 88, 121, true}, {43, 89, 9999, true}, {43, 90, 0, true},
    {44, 91, 1, true},   {44, 92, 0, true},
    {45, 93, 0, true},   {45, 94, 1, true},   {45, 95, 2, true},
    {49, 99, 0, true},   {49, 100, 1, true},  {49, 101, 2, true},
    {46, 96, 0, true},   {46, 97, 1, true},   {46, 98, 2, true},
    {50, 102, 0, true},  {50, 103, 1, true},  {50, 104, 2, true},
};

// The default data colours: entry n mod 16 for data set n.
constexpr int kChartDataColours[16] = {0, 1, 2, 3, 4, 5, 6, 7, 128, 129, 130, 131, 132, 133, 134, 135};

constexpr int kXAxisLocation = 77;      // the x axis's location defaults to "Zero"
constexpr int kMsgRequired = 32790;     // an entry is required
constexpr int kNotifyChart = 58;        // sub-code of notification 3081 for a chart
constexpr int kPropTitle = 30;          // the one chart property outside the chart id range

// The screen file reader's code for memory running out.
constexpr long kNoMemory = -5;

// A modifiable copy of the declared rows, because chart_props_init changes flags and null defaults
// in place. The vector must not grow or shrink afterwards: chart_row hands out pointers into it.
std::vector<ChartRow>& table() {
    // Built on first use, so it does not depend on the order in which static objects are set up.
    static std::vector<ChartRow> rows(std::begin(kRowsAsDeclared), std::end(kRowsAsDeclared));
    return rows;
}

bool is_text(const ChartRow& row) { return (row.flags & CHART_F_TEXT) != 0; }
bool is_list(const ChartRow& row) { return (row.flags & CHART_F_LIST) != 0; }
bool per_data_set(const ChartRow& row) { return (row.flags & CHART_F_DATA_SET) != 0; }
bool required(const ChartRow& row) { return (row.flags & CHART_F_REQUIRED) != 0; }

// ---- Screen-file bytes ----------------------------------------------------------------


// Stores one entry's payload. False when the entry is damaged.
bool store_entry(ChartSetting& setting, const ChartRow& row, const uint8_t* payload, size_t size) {
    // A single text stops at its first zero byte, or takes the whole payload when there is none.
    if (!is_list(row) && is_text(row)) {
        const auto* end = static_cast<const uint8_t*>(std::memchr(payload, 0, size));
        setting.text.assign(reinterpret_cast<const char*>(payload), end != nullptr ? end - payload : size);
        return true;
    }
    if (!is_list(row)) {
        // A number needs two bytes; any beyond them are ignored. The read is signed, so FF FF
        // comes back as -1.
        if (size < 2) return false;
        setting.number = be_get_s16(payload, 0);
        return true;
    }
    if (is_text(row)) {
        // Cleared first, so that a second entry with the same code replaces the list instead of
        // adding to it.
        setting.texts.clear();
        size_t start = 0;
        for (size_t i = 0; i < size; ++i) {
            // Each zero byte closes one item: the bytes 'a' 0 0 'b' 0 give "a", "" and "b". Empty
            // items are kept because the position says which data set or axis a text belongs to.
            // Bytes after the last zero are dropped.
            if (payload[i] != 0) continue;
            setting.texts.emplace_back(reinterpret_cast<const char*>(payload + start), i - start);
            start = i + 1;
        }
        return true;
    }
    setting.numbers.clear();
    // Two bytes per number; an odd last byte is ignored, so five bytes give two numbers.
    for (size_t i = 0; i + 2 <= size; i += 2) setting.numbers.push_back(be_get_s16(payload + i, 0));
    return true;
}

// Reads the entries into data; false when the bytes are damaged.
bool read_entries(ChartData& data, const uint8_t* bytes, size_t total) {
    // The first two bytes hold the total length, which the caller has already read and compared
    // with the bytes at hand.
    size_t at = 2;
    while (at < total) {
        // An entry starts with a 16-bit size and a one-byte code, so one or two left-over bytes
        // count as damage.
        if (total - at < 3) return false;
        const size_t size = be_get_u16(bytes + at, 0);
        // The size includes its own three header bytes. A smaller one would make the payload
        // length wrap around, and a size of 0 would keep the loop on the same entry for ever; a
        // larger one than what is left would read past the end.
        if (size < 3 || size > total - at) return false;
        const ChartRow* row = chart_row(bytes[at + 2]);
        // An entry with an unknown code is stepped over by its size and does not count as damage.
        if (row != nullptr && !store_entry(data.at(row->code), *row, bytes + at + 3, size - 3)) return false;
        at += size;
    }
    return true;
}

// The size covers the three header bytes, so the payload may hold at most 0xFFFC bytes;
// chart_record_write cuts it to that beforehand. The text "20" for setting 52 becomes 00 06 34 32
// 30 00.
void write_entry(std::vector<uint8_t>& out, int code, const std::vector<uint8_t>& payload) {
    be_append_u16(out, static_cast<unsigned>(payload.size() + 3));
    out.push_back(static_cast<uint8_t>(code));
    out.insert(out.end(), payload.begin(), payload.end());
}

// The closing zero is what store_entry splits on. An empty text still writes that one byte and so
// keeps its place in a list.
void append_text(std::vector<uint8_t>& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

// ---- Defaults ----------------------------------------------------------------------------

int number_default(const ChartRow& row, int item) {
    // The palette repeats: item 8 gets 128, item 15 gets 135 and item 16 gets 0 again.
    if (row.code == CHART_DATA_COLOR) return kChartDataColours[item % 16];
    // Only item 0, the x axis, differs; the other axes take the row's own default.
    if (row.code == CHART_AXIS_LOCATION && item == 0) return kXAxisLocation;
    return row.default_number;
}

// With all at 0, only a required row gets its default and an optional one stays empty. A non-zero
// value gives every text row its default, which may itself be empty.
std::string text_default(const ChartRow& row, const ChartData& data, int all) {
    if (!required(row) && all == 0) return {};
    // Depends on the chart type at the moment of the call; a later change of type does not revise
    // a value already filled in.
    if (row.code == CHART_VERT_ROTATION && data.type() == CHART_PIE) return "30";
    return row.default_text != nullptr ? row.default_text : "";
}

// Gives item `index` of a per-data-set row its default.
void default_item(ChartData& data, const ChartRow& row, size_t index) {
    // Replaces whatever stands at the index. When the list is too short it grows, and the items
    // skipped on the way stay empty or unset.
    ChartSetting& s = data.at(row.code);
    if (is_text(row)) {
        if (s.texts.size() <= index) s.texts.resize(index + 1);
        s.texts[index] = text_default(row, data, 1);
    } else {
        if (s.numbers.size() <= index) s.numbers.resize(index + 1, CHART_UNSET);
        s.numbers[index] = number_default(row, static_cast<int>(index));
    }
}

// ---- Validation ------------------------------------------------------------------------

void show(int msgno, const std::string& text, int on) {
    // The property setter passes 0 and reports through its return code alone.
    if (on == 0) return;
    // An empty text selects the numbered message; otherwise the number is ignored, which is why
    // callers with a text pass 0.
    if (text.empty()) {
        sm_femsg(msgno, nullptr);
    } else {
        sm_emsg(text.c_str());
    }
}

bool parse_integer(std::string_view text, long* out) {
    std::string copy(text);
    // strtol sets errno on overflow but does not clear it on success, so an older error would make
    // a good number look bad.
    errno = 0;
    char* end = nullptr;
    *out = std::strtol(copy.c_str(), &end, 10);
    // At least one digit must be read and nothing may follow: "" and "12x" fail, while leading
    // blanks pass because strtol skips them.
    return end != copy.c_str() && *end == '\0' && errno == 0;
}

bool parse_number(std::string_view text, double* out) {
    std::string copy(text);
    char* end = nullptr;
    *out = std::strtod(copy.c_str(), &end);
    // strtod also reads "inf" and "nan" and turns 1e999 into infinity; the finite test refuses all
    // of these.
    return end != copy.c_str() && *end == '\0' && std::isfinite(*out);
}

// A value within low..high (inclusive): an integer in base 10, or a decimal
// number, as the row asks.
int range_check(std::string_view text, double low, double high, bool integer, int on) {
    long whole = 0;
    double value = 0;
    // The integer form stops at a decimal point, so "12.5" fails there as an invalid entry and not
    // as out of range.
    const bool parsed = integer ? parse_integer(text, &whole) : parse_number(text, &value);
    if (!parsed) {
        show(0, "Invalid entry", on);
        return -1;
    }
    if (integer) value = static_cast<double>(whole);
    if (value < low || value > high) {
        char message[80];
        std::snprintf(message, sizeof message, "Entry must be between %g and %g", low, high);
        show(0, message, on);
        return -1;
    }
    return 0;
}

int check_source(std::string_view text, int on) {
    // The text must not be empty, since its first character is read straight away;
    // chart_value_check deals with empty texts before it calls here.
    if (text[0] == '=') {
        // The search for '|' starts at position 2 and is made only when the character after '=' is
        // not itself '|'. So "=a|b" is refused while "=|a|b" and a lone "=" pass.
        if (text.size() > 1 && text[1] != '|' && text.find('|', 2) != std::string_view::npos) {
            show(0, "Invalid char '|'", on);
            return -1;
        }
        return 0;
    }
    // The calc check works through a pointer to a zero-ended text, which a string_view does not
    // promise, hence the copy.
    const std::string copy(text);
    const char* cursor = copy.c_str();
    if (calc_check_item_ref_whole(&cursor, 0, 0) != 0) {
        show(0, "Invalid entry", on);
        return -1;
    }
    return 0;
}

// Accepts everything for a setting without named rows, such as the colours; where there are named
// rows the code must be among them.
bool in_choice_list(int code, int internal) {
    bool has_list = false;
    for (const Translation& t : kTranslations) {
        if (t.code != code || !t.named) continue;
        has_list = true;
        if (t.internal == internal) return true;
    }
    return !has_list;
}

// ---- Property access -------------------------------------------------------------------

ChartData* data_of(BoxObject* box) {
    // Null for a null box and for a box without a chart record; the property handlers turn that
    // into PR_E_OBJ_TYPE.
    ChartRecord* record = chart_record_of(box);
    return record != nullptr ? record->data : nullptr;
}

// The row and item index of a property id; false when there is none.
bool row_of(int property, int item, const ChartRow** row, int* index) {
    // Most properties map straight to a code, so id 180 is code 10. The caller's item counts from
    // 1 and the index from 0; item 0 thus gives -1, which matters only for list rows.
    int code = property - 170;
    *index = item - 1;
    if (property == kPropTitle) {
        code = CHART_TITLE;
    } else if (property >= 199 && property <= 210) {
        *index = 0;
    } else if (property >= 270 && property <= 281) {
        // The axis settings, codes 29 to 40, have three id ranges, one per axis, and the range
        // fixes the index whatever item was asked for. Ids 199, 270 and 282 all mean code 29, at
        // index 0, 1 and 2.
        code = property - 241;
        *index = 1;
    } else if (property >= 282 && property <= 293) {
        code = property - 253;
        *index = 2;
    }
    *row = chart_row(code);
    // Ids that lead to no table row end here, so callers may use the row without a further test
    // once this returns true.
    return *row != nullptr;
}

// An index outside the list, negative ones included, reads as unset. The sign is tested before the
// cast, which would turn -1 into a huge index.
int item_number(const ChartData& data, int code, int index) {
    const std::vector<int>& items = data.at(code).numbers;
    return index >= 0 && static_cast<size_t>(index) < items.size() ? items[static_cast<size_t>(index)] : CHART_UNSET;
}

// Whether the row can be read on this chart: 0, -6 or -7.
int availability(const ChartData& data, const ChartRow& row, int index) {
    const int type = data.type();
    // Stays 0 for a type that is none of the four, and then each row that carries class bits is
    // refused.
    unsigned class_bit = 0;
    if (type == CHART_PIE) class_bit = CHART_F_PIE;
    // The first four data sets of a high-low chart follow the high-low rows and the later ones the
    // bar rows, so the answer can differ between items of the same row.
    if (type == CHART_HIGH_LOW) class_bit = index < 4 ? CHART_F_HIGH_LOW : CHART_F_BAR;
    if (type == CHART_BAR) class_bit = CHART_F_BAR;
    if (type == CHART_XY) class_bit = CHART_F_XY;
    if ((row.flags & CHART_F_CLASSES) != 0 && (row.flags & class_bit) == 0) return PR_E_PROP;
    if (is_list(row) && index < 0) return -7;
    if (per_data_set(row)) {
        // Of the per-data-set rows, a pie chart offers only the y source, and of that only one
        // item.
        if (type == CHART_PIE && row.code != CHART_Y_SOURCE) return PR_E_PROP;
        const int limit = type == CHART_PIE ? 1 : CHART_MAX_DATA_SETS;
        // The y source can be read one place past the last data set, up to the limit, where it
        // gives an empty text. With three data sets, indexes 0 to 3 can be read for the y source
        // but only 0 to 2 for the other rows.
        const int allowed = row.code == CHART_Y_SOURCE ? std::min(data.data_sets() + 1, limit) : data.data_sets();
        if (index >= limit || index >= allowed) return -7;
        // Whether line and marker settings apply depends on the style of this same data set, which
        // XY charts keep in a row of their own. An unset style is compared like any other number.
        const int style = item_number(data, type == CHART_XY ? CHART_XY_STYLE : CHART_BAR_STYLE, index);
        // These are internal codes, not the external values of the property interface. Styles 40
        // and 43 take a marker but no line width or line style.
        const bool lines = style == 39 || style == 41 || style == 42;
        if ((row.code == CHART_LINE_STYLE || row.code == CHART_LINE_WIDTH) && !lines) return PR_E_PROP;
        if (row.code == CHART_POINT_MARKER && (style < 39 || style > 43)) return PR_E_PROP;
    }
    const bool three_d = data.at(CHART_3D).number == CHART_3D_YES;
    // These settings depend on another one: the location and size rows need their text to be
    // filled in, and the rotation and depth rows need the 3D setting.
    switch (row.code) {
        case CHART_SEG_LABEL_LOCATION:
            if (data.at(CHART_SEG_LABEL_SOURCE).text.empty()) return PR_E_PROP;
            break;
        case CHART_TITLE_TEXT_SIZE:
            if (data.at(CHART_TITLE).text.empty()) return PR_E_PROP;
            break;
        case CHART_SUBTITLE_TEXT_SIZE:
            if (data.at(CHART_SUBTITLE).text.empty()) return PR_E_PROP;
            break;
        case CHART_HORIZ_ROTATION:
        case CHART_VERT_ROTATION:
        case CHART_DEPTH:
            if (!three_d) return PR_E_PROP;
            break;
        default: break;
    }
    // Internal codes again: in the translation table 87, 88, 89 and 90 stand for the external
    // values 120, 121, 9999 and 0. Each placement refuses the position settings that belong to
    // another one.
    const int placement = data.at(CHART_LEGEND_PLACEMENT).number;
    const int code = row.code;
    if (placement == 87 && code >= 47 && code <= 50) return PR_E_PROP;
    if (placement == 88 && code >= 44 && code <= 46) return PR_E_PROP;
    if ((placement == 89 || placement == 90) && code >= 44 && code <= 50) return PR_E_PROP;
    if (placement == 90 && (code == CHART_LEGEND_TITLE || code == CHART_LEGEND_BORDER_WIDTH ||
                            code == CHART_LEGEND_TEXT_SIZE)) {
        return PR_E_PROP;
    }
    return 0;
}

// The y value source at index was set: the other data-set lists follow.
void data_sets_follow(ChartData& data, size_t index, bool existed, bool exists) {
    // A source that replaces another keeps the colours, styles and other items of its data set;
    // only a new or a removed source touches the other lists.
    if (existed == exists) return;
    if (exists) {
        for (const ChartRow& row : table()) {
            // The y source itself is left out, because the caller has just stored it and a default
            // would overwrite it.
            if (per_data_set(row) && row.code != CHART_Y_SOURCE) default_item(data, row, index);
        }
        return;
    }
    for (const ChartRow& row : table()) {
        if (!per_data_set(row)) continue;
        // The removal includes the y source's own row, so all lists close the gap together and
        // stay aligned: with three data sets, removing index 1 moves the items of index 2 down to
        // 1. A list too short to reach the index is left alone.
        ChartSetting& s = data.at(row.code);
        // A pie chart has a single data set, so losing it empties the lists entirely.
        if (data.type() == CHART_PIE) {
            s.texts.clear();
            s.numbers.clear();
        } else if (is_text(row) && index < s.texts.size()) {
            s.texts.erase(s.texts.begin() + static_cast<long>(index));
        } else if (!is_text(row) && index < s.numbers.size()) {
            s.numbers.erase(s.numbers.begin() + static_cast<long>(index));
        }
    }
}

// ---- Screen-file part and widget hooks ---------------------------------------------------

long part_tail_size(BoxObject* box) { return static_cast<long>(chart_record_write(box).size()); }

int part_tail_write(KvFile* file, BoxObject* box) {
    // The bytes are built anew here, as they are in part_tail_size. The two agree only as long as
    // the settings do not change between the calls.
    const std::vector<uint8_t> bytes = chart_record_write(box);
    if (bytes.empty()) return 0;
    const long n = static_cast<long>(bytes.size());
    // A short write counts as a failure.
    return kv_file_write(file, bytes.data(), n) == n ? 0 : -1;
}

long part_tail_read(ScreenRecord*, BoxObject* box, const uint8_t* bytes, long length) {
    // Damaged entries are not reported as an error here: chart_record_read drops them and returns
    // 0, so a non-zero result means that memory ran out.
    if (chart_record_read(box, bytes, length, 1) != 0) return kNoMemory;
    if (length < 2) return length;
    const long total = static_cast<long>(be_get_u16(bytes, 0));
    // The result is the stated total when it is plausible, else everything at hand: with 100
    // bytes, a total of 40 gives 40 and a total of 200 gives 100.
    return total >= 2 && total <= length ? total : length;
}

const ScrBoxPart kChartPart = {nullptr, part_tail_size, part_tail_write, part_tail_read};

// The hook names the target first and chart_record_copy the source first, so the arguments swap.
// The 0 asks for separate settings, so that later changes to one box leave the other alone.
int hook_copy(BoxObject* to, BoxObject* from) { return chart_record_copy(from, to, 0); }

}  // namespace

// ---- Table ------------------------------------------------------------------------------

const std::vector<ChartRow>& chart_rows() { return table(); }

// Returns null for an unknown code, which read_entries and row_of rely on to recognise codes and
// ids that have no row.
const ChartRow* chart_row(int code) {
    for (const ChartRow& row : table()) {
        if (row.code == code) return &row;
    }
    return nullptr;
}

void chart_props_init() {
    // The table is adjusted once, while the hooks below are set again on every call.
    static bool prepared = false;
    if (!prepared) {
        prepared = true;
        for (ChartRow& row : table()) {
            if (!is_text(row)) row.flags |= CHART_F_REQUIRED;
            // Spares later readers of the table a null test on text rows; number rows keep their
            // null.
            if (is_text(row) && row.default_text == nullptr) row.default_text = "";
        }
    }
    scr_box_part_set(BOX_CHART, &kChartPart);
    ScrWidgetHooks& widgets = scr_widget_hooks();
    widgets.chart_copy = hook_copy;
    widgets.chart_free = chart_record_free;
    PropServiceHooks& props = pr_service_hooks();
    props.chart_get = chart_prop_get;
    props.chart_set = chart_prop_set;
}

// ---- The record -------------------------------------------------------------------------

ChartRecord* chart_record_of(BoxObject* box) {
    if (box == nullptr) return nullptr;
    // The cast holds only while the extension header is the first member of ChartRecord, since the
    // list stores the address of that header.
    return reinterpret_cast<ChartRecord*>(ext_find(box->header.ext, EXT_CHART));
}

namespace {

// Lets go of a record's settings; the last holder frees them.
void share_release(ChartRecord* record) {
    // The data pointer points into the share, so both are cleared together before the count can
    // reach zero and the settings go away.
    ChartShare* share = record->share;
    record->share = nullptr;
    record->data = nullptr;
    if (share != nullptr && --share->holders == 0) delete share;
}

}  // namespace

void chart_record_free(BoxObject* box) {
    ChartRecord* record = chart_record_of(box);
    if (record == nullptr) return;
    // Comes before the detach because the share is reached through the record; dropping the record
    // first would leave the holder count one too high.
    share_release(record);
    ext_detach(&box->header.ext, EXT_CHART, 1);
}

namespace {

// A new, attached record with every number unset; null when memory ran out.
ChartRecord* record_new(BoxObject* box) {
    // A box has at most one chart record. The old one goes before the new one is allocated, so
    // after a failure the box has no chart record at all.
    chart_record_free(box);
    auto* record = reinterpret_cast<ChartRecord*>(ext_new(EXT_CHART, sizeof(ChartRecord)));
    if (record == nullptr) return nullptr;
    record->share = new (std::nothrow) ChartShare();
    // The share is tested first, so a record without settings is never attached. On failure the
    // record is not in the box's list, and share and record must be freed here by hand.
    if (record->share == nullptr || ext_attach(&box->header.ext, &record->ext) == nullptr) {
        delete record->share;
        sm_ffree(record);
        return nullptr;
    }
    // A shortcut into the share; whoever replaces the share must set this pointer too, as
    // chart_record_copy does.
    record->data = &record->share->data;
    record->box = box;
    record->object_id = pr_id_of(0, OBJ_KIND_BOX, box);
    return record;
}

}  // namespace

int chart_record_read(BoxObject* box, const uint8_t* bytes, long length, int fill_defaults) {
    ChartRecord* record = record_new(box);
    if (record == nullptr) return -1;
    // Without bytes the box still gets a record, but an empty one: the defaults are not filled in,
    // whatever the caller asked for.
    if (bytes == nullptr || length < 2) return 0;
    const long total = static_cast<long>(be_get_u16(bytes, 0));
    // A total beyond the bytes at hand likewise leaves the record empty and still returns 0.
    if (total > length) return 0;
    try {
        ChartData& data = *record->data;
        // read_entries may have stored several entries before it met the damage. All of them are
        // thrown away, and the defaults then start from an empty set.
        if (!read_entries(data, bytes, static_cast<size_t>(total))) data = ChartData();
        if (fill_defaults != 0) chart_record_defaults(data, 0);
    } catch (const std::bad_alloc&) {
        *record->data = ChartData();
        return -1;
    }
    return 0;
}

// Rows are written in table order, and the result is empty only for a box without chart data. A
// chart with nothing set still gives the two bytes 00 02.
std::vector<uint8_t> chart_record_write(BoxObject* box) {
    const ChartData* data = data_of(box);
    if (data == nullptr) return {};
    // Holds the place of the total, which is known only once all entries have been written.
    std::vector<uint8_t> out(2, 0);
    for (const ChartRow& row : table()) {
        const ChartSetting& s = data->at(row.code);
        std::vector<uint8_t> payload;
        if (is_list(row) && is_text(row)) {
            if (s.texts.empty()) continue;
            for (const std::string& text : s.texts) append_text(payload, text);
        } else if (is_list(row)) {
            if (s.numbers.empty()) continue;
            // The mask keeps the low 16 bits, so -1 is written as FF FF and the signed read brings
            // it back as -1.
            for (const int n : s.numbers) be_append_u16(payload, static_cast<unsigned>(n) & 0xFFFF);
        } else if (is_text(row)) {
            if (s.text.empty()) continue;
            append_text(payload, s.text);
        } else {
            // Unset numbers and empty texts or lists are left out; on reading, a missing entry
            // simply leaves the setting as it was.
            if (s.number == CHART_UNSET) continue;
            be_append_u16(payload, static_cast<unsigned>(s.number) & 0xFFFF);
        }
        // An entry longer than its 16-bit length can say is cut to fit.
        if (payload.size() > 0xFFFF - 3) payload.resize(0xFFFF - 3);
        // The total must fit in 16 bits too. The first entry that would pass 65535 ends the
        // output, and the rows after it are not written either, even if they are small enough.
        if (out.size() + payload.size() + 3 > 0xFFFF) break;
        write_entry(out, row.code, payload);
    }
    out[0] = static_cast<uint8_t>(out.size() >> 8);
    out[1] = static_cast<uint8_t>(out.size() & 0xFF);
    return out;
}

int chart_record_copy(BoxObject* from, BoxObject* to, int share) {
    ChartRecord* source = chart_record_of(from);
    // Copying a box onto itself must be refused, because making the target's new record would
    // first free the source.
    if (source == nullptr || source->share == nullptr || from == to) return -1;
    if (share != 0) {
        // Held before the target lets go of what it had, which may be these
        // very settings.
        ChartShare* shared = source->share;
        ++shared->holders;
        ChartRecord* record = record_new(to);
        if (record == nullptr) {
            // Takes back the hold from above. The source still holds these settings, so the count
            // cannot reach zero here and nothing needs deleting.
            --shared->holders;
            return -1;
        }
        // The new record came with fresh settings of its own; they are let go before the shared
        // ones take their place.
        share_release(record);
        record->share = shared;
        record->data = &shared->data;
        return 0;
    }
    try {
        // Copied before the target is touched: if memory runs out here, the target keeps its old
        // settings. After record_new they are gone.
        ChartData copy = *source->data;
        ChartRecord* record = record_new(to);
        if (record == nullptr) return -1;
        *record->data = std::move(copy);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return 0;
}

// Fills gaps only: a text that is not empty and a number that is set stay as they are, so a second
// call changes nothing that the first one filled in.
void chart_record_defaults(ChartData& data, int all) {
    for (const ChartRow& row : table()) {
        ChartSetting& s = data.at(row.code);
        // Per-data-set lists are filled for the data sets present, the other lists for every axis.
        // Longer lists are not cut.
        const size_t count = per_data_set(row) ? static_cast<size_t>(data.data_sets()) : CHART_AXES;
        if (!is_list(row)) {
            if (is_text(row) && s.text.empty()) s.text = text_default(row, data, all);
            if (!is_text(row) && s.number == CHART_UNSET) s.number = number_default(row, 0);
            continue;
        }
        if (is_text(row)) {
            if (s.texts.size() < count) s.texts.resize(count);
            for (size_t i = 0; i < count; ++i) {
                if (s.texts[i].empty()) s.texts[i] = text_default(row, data, all);
            }
        } else {
            if (s.numbers.size() < count) s.numbers.resize(count, CHART_UNSET);
            for (size_t i = 0; i < count; ++i) {
                // The item number is passed on because the data colours and the axis location
                // differ from item to item.
                if (s.numbers[i] == CHART_UNSET) s.numbers[i] = number_default(row, static_cast<int>(i));
            }
        }
    }
}

// ---- Translation ------------------------------------------------------------------------

int chart_code_to_external(int code, int internal) {
    // A code without a translation comes back unchanged, which is how plain numbers such as the
    // colours pass through. For setting 6, internal 1 gives 10.
    for (const Translation& t : kTranslations) {
        if (t.code == code && t.internal == internal) return t.external;
    }
    return internal;
}

int chart_external_to_code(int code, int external) {
    // The reverse search: for setting 43, 9999 gives 89. A value that matches no row is returned
    // as it came, and the setter leaves it to chart_value_check to accept or refuse.
    for (const Translation& t : kTranslations) {
        if (t.code == code && t.external == external) return t.internal;
    }
    return external;
}

// ---- Validation -------------------------------------------------------------------------

int chart_value_check(const ChartRow& row, std::string_view text, int number, int on) {
    if (!is_text(row)) {
        // For number rows the text is ignored, and the choice list is consulted only in a silent
        // check; with messages on, any number passes.
        if (on == 0 && !in_choice_list(row.code, number)) return -1;
        return 0;
    }
    if (text.empty()) {
        // An empty text clears an optional setting; only required rows refuse it. This test also
        // guarantees check_source a text of at least one character.
        if (!required(row)) return 0;
        show(kMsgRequired, {}, on);
        return -1;
    }
    switch (row.code) {
        case CHART_X_SOURCE:
        case CHART_Y_SOURCE:
        case CHART_SEG_LABEL_SOURCE:
        case CHART_SEG_STYLE_SOURCE:
        case CHART_TICK_LABEL_SOURCE: return check_source(text, on);
        case CHART_LINE_WIDTH:
        case CHART_TICK_WIDTH: return range_check(text, 1, 100, true, on);
        // The top is 359, so a full turn has to be given as 0.
        case CHART_PIE_START_ANGLE: return range_check(text, 0, 359, true, on);
        case CHART_LEGEND_BORDER_WIDTH: return range_check(text, 0, 100, true, on);
        case CHART_HORIZ_ROTATION:
        case CHART_VERT_ROTATION: return range_check(text, 0, 90, true, on);
        case 23:
        case 24:
        case CHART_LEGEND_X_POSITION:
        case CHART_LEGEND_Y_POSITION:
        case CHART_DEPTH:
        case CHART_TEXT_SIZE:
        case CHART_TITLE_TEXT_SIZE:
        case CHART_SUBTITLE_TEXT_SIZE:
        case CHART_LEGEND_TEXT_SIZE: return range_check(text, 0, 100, false, on);
        case CHART_PIE_DIAMETER: return range_check(text, 0, 200, false, on);
        case CHART_AXIS_MINIMUM:
        case CHART_AXIS_MAXIMUM: {
            double value = 0;
            // An axis end may be any finite number, negative ones included; the minimum and the
            // maximum are not compared with each other.
            if (parse_number(text, &value)) return 0;
            show(0, "Invalid entry", on);
            return -1;
        }
        case CHART_TICK_MAJOR:
        case CHART_TICK_MINOR: {
            double value = 0;
            if (!parse_number(text, &value)) {
                show(0, "Invalid entry", on);
                return -1;
            }
            // Strictly above zero: "0.5" passes, "0" and "-1" do not.
            if (value > 0) return 0;
            char message[64];
            std::snprintf(message, sizeof message, "Entry must be %s %g", ">", 0.0);
            show(0, message, on);
            return -1;
        }
        // Titles and other free texts have no form to check.
        default: return 0;
    }
}

// ---- Property handlers ------------------------------------------------------------------

int chart_prop_get(PropRequest* request) {
    ChartData* data = data_of(static_cast<BoxObject*>(request->object));
    if (data == nullptr) return PR_E_OBJ_TYPE;
    const ChartRow* row = nullptr;
    int index = 0;
    if (!row_of(request->property, request->index, &row, &index)) return PR_E_PROP;
    if (pr_set_mode(request)) {
        // In set mode only the index range matters. The availability rules are skipped, so a
        // setting that cannot be read at present, such as a title size without a title, can still
        // be reached for setting.
        if (is_list(*row) && (index < 0 || index >= CHART_MAX_DATA_SETS)) return -7;
    } else if (const int rc = availability(*data, *row, index); rc != 0) {
        return rc;
    }
    const ChartSetting& s = data->at(row->code);
    const auto at = static_cast<size_t>(index);
    if (is_text(*row)) {
        if (!is_list(*row)) return pr_value_str(request, s.text.c_str());
        // An item past the end of the list reads as an empty text and is not an error.
        return pr_value_str(request, at < s.texts.size() ? s.texts[at].c_str() : "");
    }
    // An unset number goes through the translation too and comes out as it is unless the table has
    // a row for it.
    const int internal = is_list(*row) ? item_number(*data, row->code, index) : s.number;
    return pr_value_int(request, PR_T_INT, chart_code_to_external(row->code, internal));
}

int chart_prop_set(PropRequest* request) {
    auto* box = static_cast<BoxObject*>(request->object);
    ChartData* data = data_of(box);
    if (data == nullptr) return PR_E_OBJ_TYPE;
    const ChartRow* row = nullptr;
    int index = 0;
    if (!row_of(request->property, request->index, &row, &index)) return PR_E_PROP;
    // The index is bounded here because the list grows to reach it further down.
    if (is_list(*row) && (index < 0 || index >= CHART_MAX_DATA_SETS)) return -7;
    const auto at = static_cast<size_t>(index);
    // The settings may be shared after a sharing copy; a change made here then shows in every box
    // that holds them, though the notice below names only this one.
    ChartSetting& s = data->at(row->code);
    try {
        if (is_text(*row)) {
            // A null string counts as empty: it clears an optional text and is refused for a
            // required one.
            const std::string text = request->str_value != nullptr ? request->str_value : "";
            if (chart_value_check(*row, text, 0, 0) != 0) return PR_E_PROP_VAL;
            if (!is_list(*row)) {
                s.text = text;
            } else {
                // Must be taken before the list grows, since it tells data_sets_follow whether the
                // data set was already there.
                const size_t before = s.texts.size();
                if (s.texts.size() <= at) s.texts.resize(at + 1);
                s.texts[at] = text;
                // An empty y source removes its data set, which also erases the item just stored.
                // For this reason the list is not used again after the call.
                if (row->code == CHART_Y_SOURCE) data_sets_follow(*data, at, at < before, !text.empty());
            }
        } else {
            const int internal = chart_external_to_code(row->code, request->int_value);
            if (is_list(*row) && internal == -1) {
                // The value -1 removes the item and later ones move down one place; past the end
                // of the list there is nothing to remove. The choice check is skipped, as -1 is
                // not a stored choice.
                if (at < s.numbers.size()) s.numbers.erase(s.numbers.begin() + index);
            } else {
                // Checked before anything is changed, so a refused value leaves the setting and
                // the length of its list as they were.
                if (chart_value_check(*row, {}, internal, 0) != 0) return PR_E_PROP_VAL;
                if (!is_list(*row)) {
                    s.number = internal;
                } else {
                    if (s.numbers.size() <= at) s.numbers.resize(at + 1, CHART_UNSET);
                    s.numbers[at] = internal;
                }
            }
        }
    } catch (const std::bad_alloc&) {
        return PR_E_MALLOC;
    }
    // Sent only after a successful set, and also when the value stayed the same. The notice lives
    // on the stack, so a receiver must not keep its address after the call.
    PrObjectNotice notice{OBJ_KIND_BOX, box};
    pr_control(PI_CTL_PROP_CHANGED, kNotifyChart, &notice);
    return 0;
}
