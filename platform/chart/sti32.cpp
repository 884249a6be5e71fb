// The chart library: the operations the runtime imports by ordinal; see
// sti32.h.
//
// The current chart is the list of the operations that described it since
// New, each with its arguments. Save writes that list into a chart file and
// Open reads one back in its place. The chart file (numbers big-endian):
//
//   offset  size  contents
//   0       8     "STI32CHT"
//   8       2     format version, 1
//   10      4     number of operations
//   then each operation:
//   2             ordinal
//   1             number of arguments
//   then each argument: 1 byte type, then
//                 1 an integer: 4 bytes (two's complement)
//                 2 a number: 8 bytes (IEEE double)
//                 3 a text: 2 bytes length, the bytes (no terminator)
//
// A file that is short, longer than its operations, of another version or
// with an unknown type or ordinal is refused whole.
#include "platform/chart/sti32.h"

#include "platform/chart/stidc.h"
#include "platform/chart/stidraw.h"
#include "platform/chart/stifile.h"
#include "platform/chart/stieps.h"
#include "platform/chart/stiwmf.h"
#ifdef STI32_RASTER
#include "platform/chart/stiraster.h"
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <variant>
#include <vector>

namespace {

using Arg = StiArg;
using Call = StiCall;

// Spelled as single characters because the array has no terminator: the loops over it in
// chart_bytes and parse then write and expect exactly eight bytes.
constexpr char kMagic[8] = {'S', 'T', 'I', '3', '2', 'C', 'H', 'T'};
constexpr unsigned kVersion = 1;
// Answered when an operation is not carried out at all: the library has not begun, or an argument
// or device cannot be used. kBadFile below is for work that was tried and failed: a file that
// could not be read, parsed or written, or a Draw whose back end reported failure.
constexpr int kRefused = -1;
constexpr int kBadFile = -2;

// Set by Begin from the check for the graph files and cleared by End. While it is false the
// operations answer kRefused, and nothing is added to the current chart.
bool g_begun = false;
// The current chart. Never destroyed: the runtime may end the library from
// an exit routine that runs after the library's static objects are gone.
std::vector<Call>& current_chart() {
    static auto* chart = new std::vector<Call>();
    return *chart;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// Numbers are shown with "%g", six significant digits: 1234567.0 appears as 1.23457e+06. Only the
// recording is rounded this way; the chart and the chart file keep the full double.
std::string arg_text(const Arg& arg) {
    if (const int* i = std::get_if<int>(&arg)) return std::to_string(*i);
    if (const double* d = std::get_if<double>(&arg)) {
        char text[40];
        std::snprintf(text, sizeof text, "%g", *d);
        return text;
    }
    // Reached when the argument is neither an int nor a double. std::get throws if a further
    // alternative is ever added to the variant without a branch above.
    return quoted(std::get<std::string>(arg));
}

// Appends "<name>(<arguments>) = <result>" to the recording file, when one is
// named.
int record(const char* name, const std::vector<Arg>& args, int result) {
    // Read again at every call, so recording can start, stop or change its file while the process
    // runs. The result is handed back unchanged in every case, which lets an operation end with
    // "return record(...)".
    const char* path = std::getenv(STI32_RECORD_VARIABLE);
    if (path == nullptr || *path == '\0') return result;
    std::string arguments;
    for (size_t k = 0; k < args.size(); ++k) arguments += (k > 0 ? ", " : "") + arg_text(args[k]);
    // Opened for appending and closed again for each operation, so every line has left the
    // stream's buffer before the operation returns. A file that cannot be opened is passed over
    // and does not change the operation's result.
    if (std::FILE* out = std::fopen(path, "a")) {
        std::fprintf(out, "%s(%s) = %d\n", name, arguments.c_str(), result);
        std::fclose(out);
    }
    return result;
}

// A describing operation: kept in the current chart while the library runs.
int describe(int ordinal, const char* name, std::vector<Arg> args, int result = 0) {
    // The recording shows the refusal, not the result the caller proposed, and the chart stays as
    // it was.
    if (!g_begun) return record(name, args, kRefused);
    // Must come before the push below, which moves the arguments away and would leave nothing to
    // record.
    record(name, args, result);
    current_chart().push_back({ordinal, std::move(args)});
    return result;
}

// Building a std::string from a null pointer is undefined, so every text from the runtime passes
// through here first. In the chart and in the recording a null text therefore looks the same as an
// empty one.
std::string text_of(const char* text) { return text != nullptr ? text : ""; }

// Decides whether Begin succeeds. stat follows symbolic links, so a link to a regular file counts
// while a directory named "grafcap" does not; the file's contents are never read.
bool graph_files_present() {
    const char* directory = std::getenv("IPT");
    if (directory == nullptr || *directory == '\0') return false;
    const std::string path = std::string(directory) + "/grafcap";
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// ---- Chart files -------------------------------------------------------------------------

void put(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    // Highest byte first, whatever the byte order of the machine: 258 in 2 bytes is pushed as 1,
    // then 2.
    for (int k = bytes - 1; k >= 0; --k) out.push_back(static_cast<uint8_t>((value >> (8 * k)) & 0xFF));
}

// The counterpart of parse: the order, the field widths and the type bytes must agree in both, so
// a change here needs the same change there and a new kVersion.
std::vector<uint8_t> chart_bytes(const std::vector<Call>& chart) {
    std::vector<uint8_t> out(std::begin(kMagic), std::end(kMagic));
    put(out, kVersion, 2);
    put(out, chart.size(), 4);
    for (const Call& call : chart) {
        put(out, static_cast<unsigned>(call.ordinal), 2);
        put(out, call.args.size(), 1);
        for (const Arg& arg : call.args) {
            if (const int* i = std::get_if<int>(&arg)) {
                out.push_back(1);
                // A negative number keeps its two's complement bits: -1 becomes FF FF FF FF, and
                // parse gets -1 back through its cast to int32_t.
                put(out, static_cast<uint32_t>(*i), 4);
            } else if (const double* d = std::get_if<double>(&arg)) {
                uint64_t bits = 0;
                // Copies the bits as they are, because reading a double through an integer pointer
                // would break the aliasing rules. put then fixes the byte order: 1.0 is written as
                // 3F F0 and six zero bytes.
                std::memcpy(&bits, d, sizeof bits);
                out.push_back(2);
                put(out, bits, 8);
            } else {
                const std::string& text = std::get<std::string>(arg);
                // The length field has two bytes, so a longer text is cut at 65535 bytes. The same
                // length is used for the field and for the bytes copied, or the reader would lose
                // its place in everything that follows.
                const size_t length = text.size() < 0xFFFF ? text.size() : 0xFFFF;
                out.push_back(3);
                put(out, length, 2);
                out.insert(out.end(), text.begin(), text.begin() + static_cast<long>(length));
            }
        }
    }
    return out;
}

// Reads the bytes at a position, never past the end.
struct Reader {
    // A reference, not a copy: the vector must outlive the reader.
    const std::vector<uint8_t>& bytes;
    size_t at = 0;
    // Once false it stays false, and every later take answers 0 without moving. Callers can thus
    // read several fields and test once, as long as they do not act on a value before the test.
    bool ok = true;

    uint64_t take(int count) {
        // Compared by subtraction, which cannot wrap because the position never passes the size.
        // With 10 bytes and the position at 8, take(4) finds only 2 left, fails, and leaves the
        // position at 8.
        if (!ok || bytes.size() - at < static_cast<size_t>(count)) {
            ok = false;
            return 0;
        }
        uint64_t value = 0;
        for (int k = 0; k < count; ++k) value = (value << 8) | bytes[at++];
        return value;
    }
};

// Asks the same lookup the runtime uses, so an ordinal added to sti32_entry is accepted in chart
// files without a second list. Begin and End are served there but are kept out, since they start
// and stop the library and are never part of a chart.
bool known_ordinal(int ordinal) { return ordinal != STI32_BEGIN && ordinal != STI32_END && sti32_entry(ordinal) != nullptr; }

// The flag tells a file that could not be opened (or a null path) from one that is empty, as both
// give no bytes. A read error ends the loop just as the end of the file does; the bytes are then
// short, and parse refuses them.
std::vector<uint8_t> file_bytes(const char* path, bool* found) {
    std::vector<uint8_t> bytes;
    *found = false;
    std::FILE* in = path != nullptr ? std::fopen(path, "rb") : nullptr;
    if (in == nullptr) return bytes;
    *found = true;
    uint8_t buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(in);
    return bytes;
}

// Builds the chart in a local list and hands it over only after the last check, so a refused file
// leaves the caller's list untouched.
bool parse(const std::vector<uint8_t>& bytes, std::vector<Call>* out) {
    Reader r{bytes};
    for (const char c : kMagic) {
        // An exhausted reader answers 0, which equals none of the characters, so an empty or cut
        // file already fails here.
        if (r.take(1) != static_cast<uint8_t>(c)) return false;
    }
    if (r.take(2) != kVersion) return false;
    // Taken from the file and not to be relied on, so no space is reserved for it: a damaged count
    // of four thousand million merely runs the loop until the bytes end.
    const uint64_t count = r.take(4);
    std::vector<Call> chart;
    for (uint64_t n = 0; n < count && r.ok; ++n) {
        Call call{static_cast<int>(r.take(2)), {}};
        if (!r.ok || !known_ordinal(call.ordinal)) return false;
        const uint64_t args = r.take(1);
        for (uint64_t k = 0; k < args && r.ok; ++k) {
            // A failed read gives type 0, which has no case and ends in the refusal of the
            // default.
            switch (r.take(1)) {
                case 1: call.args.emplace_back(static_cast<int>(static_cast<int32_t>(r.take(4)))); break;
                case 2: {
                    const uint64_t bits = r.take(8);
                    double value = 0;
                    // The reverse of the copy in chart_bytes: take has already put the bytes in
                    // the machine's order, so the bits can go straight into the double.
                    std::memcpy(&value, &bits, sizeof value);
                    call.args.emplace_back(value);
                    break;
                }
                case 3: {
                    const size_t length = r.take(2);
                    // Must precede the copy, which takes its range straight from the vector
                    // without going through take. A length of 5 with 3 bytes left is refused here.
                    if (!r.ok || bytes.size() - r.at < length) return false;
                    call.args.emplace_back(std::string(bytes.begin() + static_cast<long>(r.at),
                                                       bytes.begin() + static_cast<long>(r.at + length)));
                    r.at += length;
                    break;
                }
                default: return false;
            }
        }
        chart.push_back(std::move(call));
    }
    // Catches two things the loop lets through: a read that failed in the last argument, which
    // ends the loop without a return, and bytes left over after the last operation.
    if (!r.ok || r.at != bytes.size()) return false;
    *out = std::move(chart);
    return true;
}

// ---- Operations ---------------------------------------------------------------------------

// Writes bytes to a file through a new file made beside it; false on failure.
bool write_whole(const std::string& path, const std::string& bytes) { return sti_file_write_whole(path, bytes); }

// Has to come before the other operations, which refuse until it succeeds. It can be called again,
// and then the check is made anew: if the file has gone, the library stops serving.
int op_begin() {
    g_begun = graph_files_present();
    return record("Begin", {}, g_begun ? 0 : kRefused);
}

// Answers 0 even when Begin was refused or never called. It empties the chart's list but keeps the
// list object, so it can still run late in the exit of the process.
int op_end() {
    g_begun = false;
    current_chart().clear();
    return record("End", {}, 0);
}

// A refused New leaves the chart as it is.
int op_new() {
    if (g_begun) current_chart().clear();
    return record("New", {}, g_begun ? 0 : kRefused);
}

// The mode is only recorded. The file is read and parsed completely before the current chart is
// replaced, so after a -2 the former chart is still there to be drawn or saved.
int op_open(const char* file, int mode) {
    const std::vector<Arg> args{text_of(file), mode};
    if (!g_begun) return record("Open", args, kRefused);
    bool found = false;
    const std::vector<uint8_t> bytes = file_bytes(file, &found);
    std::vector<Call> chart;
    if (!found || !parse(bytes, &chart)) return record("Open", args, kBadFile);
    current_chart() = std::move(chart);
    return record("Open", args, 0);
}

// A null name is a refusal (-1), while a file that cannot be written is a failure (-2). Saving
// does not change the current chart.
int op_save(const char* file) {
    const std::vector<Arg> args{text_of(file)};
    if (!g_begun || file == nullptr) return record("Save", args, kRefused);
    const std::vector<uint8_t> bytes = chart_bytes(current_chart());
    // Built from a pair of iterators because the bytes contain zeros, at which a conversion from a
    // C string would stop.
    const bool ok = write_whole(file, std::string(bytes.begin(), bytes.end()));
    return record("Save", args, ok ? 0 : kBadFile);
}

// The output of the next Draw: a named device with its output file, or a
// device context of the window layer (WinDevice); at most one is set.
std::string g_device, g_output;
// Borrowed from the caller, never freed here. The target is not reset by Draw, so several Draws go
// to the same place until Device or WinDevice sets another.
void* g_context = nullptr;
constexpr int kDeviceRecordContext = 2;   // the device record's kind for a device context

// Devices: "eps", and with the raster back end "gif87a" and "png".
bool device_served(const std::string& name) {
#ifdef STI32_RASTER
    if (name == "gif87a" || name == "png") return true;
#endif
    return name == "eps";
}

// An unknown device is refused before anything is assigned, so the former target stays in force;
// WinDevice, in contrast, drops the target first. The output is not tried here: a path that cannot
// be written shows up only in Draw, as -2.
int op_device(const char* device, const char* output) {
    const std::vector<Arg> args{text_of(device), text_of(output)};
    if (!g_begun) return record("Device", args, kRefused);
    const std::string name = text_of(device);
    if (!device_served(name)) return record("Device", args, kRefused);
    g_device = name;
    g_output = text_of(output);
    // Draw looks at the context first, so one left over from WinDevice would take the output away
    // from the named device.
    g_context = nullptr;
    return record("Device", args, 0);
}

// Set by the ImageConfigure operations and read only by the raster back end. They are not part of
// the chart, so New, Open and Save neither change nor keep them.
int g_image_width = 640, g_image_height = 480, g_interlaced = 0, g_transparent = -1;

// Needs a successful Begin and then an accepted Device or WinDevice. The mode is only recorded,
// and the chart is left in place, so it can be drawn again or extended.
int op_draw(int mode) {
    if (!g_begun || (g_device.empty() && g_context == nullptr)) return record("Draw", {mode}, kRefused);
    bool ok = false;
    if (g_context != nullptr) {
        ok = sti_dc_draw(current_chart(), g_context);
    } else if (g_device == "eps") {
        ok = write_whole(g_output, sti_eps(current_chart()));
    } else {
#ifdef STI32_RASTER
        StiRasterOptions options{g_image_width, g_image_height, g_interlaced != 0, g_transparent};
        // Only "png" has to be tested: op_device lets no other name through than those of
        // device_served, so what is neither "eps" nor "png" is "gif87a".
        ok = g_device == "png" ? sti_raster_png(current_chart(), options, g_output)
                               : sti_raster_gif(current_chart(), options, g_output, nullptr);
#endif
    }
    return record("Draw", {mode}, ok ? 0 : kBadFile);
}

// Takes its file from the argument and does not depend on Device. Without the raster back end no
// image is made and the answer is -2.
int op_export_gif_image_map(int mode, const char* file) {
    const std::vector<Arg> args{mode, text_of(file)};
    if (!g_begun || file == nullptr) return record("ExportGIFImageMap", args, kRefused);
    bool ok = false;
#ifdef STI32_RASTER
    const std::string image = file;
    StiRasterOptions options{g_image_width, g_image_height, g_interlaced != 0, g_transparent};
    std::vector<StiDrawnItem> drawn;
    ok = sti_raster_gif(current_chart(), options, image, &drawn);
    // The map describes what the drawing reported, so it is written only after the image
    // succeeded. When the map then fails, the answer is -2 although the image file exists.
    if (ok) {
        const size_t slash = image.find_last_of('/');
        const size_t dot = image.find_last_of('.');
        // A dot counts as the start of an extension only after the last slash. "out/chart.gif"
        // gives "out/chart.map"; in "/tmp/a.b/chart" the dot belongs to the directory, so the
        // whole name is kept and the map is "/tmp/a.b/chart.map".
        const std::string base = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? image.substr(0, dot) : image;
        std::string map = "<MAP NAME=\"chart\">\n";
        for (const StiDrawnItem& item : drawn) {
            char area[160];
            // Left and top are cut to whole pixels, right and bottom rounded to the nearest: an
            // item from 10.7 to 20.6 gets the coordinates 10 and 21.
            std::snprintf(area, sizeof area, "<AREA SHAPE=\"rect\" COORDS=\"%d,%d,%d,%d\" ALT=\"%s %d %d\">\n",
                          static_cast<int>(item.left), static_cast<int>(item.top), static_cast<int>(item.right + 0.5),
                          static_cast<int>(item.bottom + 0.5), item.kind.c_str(), item.data_set, item.item);
            map += area;
        }
        map += "</MAP>\n";
        ok = write_whole(base + ".map", map);
    }
#endif
    return record("ExportGIFImageMap", args, ok ? 0 : kBadFile);
}

// The mode and the size are only recorded: sti_wmf receives nothing but the chart. Like the image
// map, this needs no Device.
int op_export_to_metafile(const char* file, int mode, int width, int height) {
    const std::vector<Arg> args{text_of(file), mode, width, height};
    if (!g_begun || file == nullptr) return record("ExportToMetafile", args, kRefused);
    return record("ExportToMetafile", args, write_whole(file, sti_wmf(current_chart())) ? 0 : kBadFile);
}

// WinDevice: the next Draw goes to the record's device context, which must be
// one the window layer knows (the second, the attribute context, too; the
// drawing measures its texts in the first). Draw fills the context's clip box:
// chart unit 0 at its left and bottom, 1000 at its right and top. A refused
// record leaves no output at all, so that the Draw after it draws nothing.
int op_device_context(const char* text, const Sti32DeviceContext* device) {
    // A missing record is shown as kind 0 in the recording, which also keeps the null pointer from
    // being followed.
    const std::vector<Arg> args{text_of(text), device != nullptr ? device->kind : 0};
    g_device.clear();
    g_output.clear();
    g_context = nullptr;
    if (!g_begun || device == nullptr || device->kind != kDeviceRecordContext || !sti_dc_known(device->context) ||
        !sti_dc_known(device->attribute_context))
        return record("WinDevice", args, kRefused);
    // Only the context pointer is kept, so the caller's record need not live past this call. The
    // attribute context is checked above and then not used again.
    g_context = device->context;
    return record("WinDevice", args, 0);
}

// Reads the answer back from the chart: the last ChartAppear wins, so after one with background 3
// and one with 5 the answer is 5. A chart without any gives -1 and a refusal. The type test is
// needed because a chart read by Open can hold any argument type in that place.
int op_r_chart_appear(int* background, int* b, int* c, int* d, int* e, int* f) {
    int found = -1;
    for (const Call& call : current_chart()) {
        if (call.ordinal == STI32_CHART_APPEAR && !call.args.empty() && std::holds_alternative<int>(call.args[0]))
            found = std::get<int>(call.args[0]);
    }
    // Null pointers are passed over, so the runtime may ask for just the values it wants. The
    // values are written even when the call is then refused.
    for (int* out : {b, c, d, e, f}) {
        if (out != nullptr) *out = 0;
    }
    if (background != nullptr) *background = found;
    return record("rChartAppear", {}, g_begun && found >= 0 ? 0 : kRefused);
}

// Operations of integers: their names and how many arguments they take.
struct IntOperation {
    // The key by which op_ints finds its row. Each ordinal that sti32_entry serves through
    // ints_entry needs a row, or its calls are refused.
    int ordinal;
    const char* name;
    // How many of the nine integers are kept. It must not exceed nine, as op_ints copies that many
    // from an array of nine.
    int arity;
};
constexpr IntOperation kIntOperations[] = {
    {STI32_CHART_TYPE, "ChartType", 4},    {STI32_ASPECT, "Aspect", 2},          {STI32_COLOR_DS, "Color/ds", 5},
    {STI32_COLOR, "Color", 4},             {STI32_CHART_APPEAR, "ChartAppear", 7}, {STI32_TEXT_FONT, "TextFont", 3},
    {STI32_TEXT_SIZE, "TextSize", 1},      {STI32_TEXT_JUST, "TextJust", 2},     {STI32_LEGEND_STYLE, "LegendStyle", 5},
    {STI32_LEGEND_APPEAR, "LegendAppear", 3}, {STI32_DATA_APPEAR, "DataAppear", 9},
    {STI32_DATA_VALUES, "DataValues", 2},  {STI32_PIE_LABEL_TYPE, "PieLabelType", 3},
    {STI32_PIE_APPEAR, "PieAppear", 7},    {STI32_3D_PIE, "3dPie", 2},           {STI32_PIE_SEGMENT, "PieSegment", 5},
    {STI32_3D_APPEAR, "3dAppear", 3},      {STI32_AXIS_TYPE, "AxisType", 2},     {STI32_AXIS_APPEAR, "AxisAppear", 4},
    {STI32_TICK_LABEL_TYPE, "TickLabelType", 3},
    {STI32_IMAGE_CONFIGURE_SIZE, "ImageConfigureSize", 2},
    {STI32_IMAGE_CONFIGURE_INTERLACE, "ImageConfigureInterlace", 1},
    {STI32_IMAGE_CONFIGURE_TRANSPARENCY, "ImageConfigureTransparency", 1},
};

// The colours made so far; Color answers the next index after the data slots.
int g_next_colour = STI32_DATA_SLOT_FIRST + STI32_DATA_SLOTS;
// The last justification accepted by TextJust, kept apart from the chart so that GetTextJust can
// answer without searching it.
int g_just_h = 0, g_just_v = 0;

// One function per ordinal: the runtime calls an entry with nine integers and nothing that names
// the operation, so the ordinal has to be built into the function. The table then gives the name
// and how many integers count; TextSize, for example, keeps only the first.
template <int Ordinal>
int op_ints(int a, int b, int c, int d, int e, int f, int g, int h, int i) {
    const int values[] = {a, b, c, d, e, f, g, h, i};
    for (const IntOperation& op : kIntOperations) {
        if (op.ordinal != Ordinal) continue;
        std::vector<Arg> args(values, values + op.arity);
        int result = 0;
        // The first colour made gets 1 + 16 = 17, the next 18, clear of the data slots 1 to 16. A
        // refused call uses up no index.
        if (g_begun && Ordinal == STI32_COLOR) result = g_next_colour++;
        if (g_begun && Ordinal == STI32_COLOR) {
            // The chart keeps the index with the colour; the transcript shows it as the result.
            record(op.name, args, result);
            // Color does not go through describe because the kept arguments differ from the
            // recorded ones: Color(10, 20, 30, 0) is recorded with the result 17 but kept as 10,
            // 20, 30, 0, 17.
            args.emplace_back(result);
            current_chart().push_back({Ordinal, std::move(args)});
            return result;
        }
        // These return before describe, so they never enter the chart or its file. A size that is
        // not positive is refused and the former size stays.
        if (Ordinal == STI32_IMAGE_CONFIGURE_SIZE || Ordinal == STI32_IMAGE_CONFIGURE_INTERLACE ||
            Ordinal == STI32_IMAGE_CONFIGURE_TRANSPARENCY) {
            // Settings of the image devices, not of the chart.
            if (!g_begun || (Ordinal == STI32_IMAGE_CONFIGURE_SIZE && (a <= 0 || b <= 0))) return record(op.name, args, kRefused);
            if (Ordinal == STI32_IMAGE_CONFIGURE_SIZE) g_image_width = a, g_image_height = b;
            if (Ordinal == STI32_IMAGE_CONFIGURE_INTERLACE) g_interlaced = a;
            if (Ordinal == STI32_IMAGE_CONFIGURE_TRANSPARENCY) g_transparent = a;
            return record(op.name, args, 0);
        }
        // Remembered only when the library runs, so a refused TextJust does not change what
        // GetTextJust answers. The operation still goes on to describe, since the chart needs it
        // too.
        if (g_begun && Ordinal == STI32_TEXT_JUST) {
            g_just_h = a;
            g_just_v = b;
        }
        return describe(Ordinal, op.name, std::move(args), result);
    }
    // Reached only when the table has no row for the ordinal; nothing is recorded then, as there
    // is no name to record.
    return kRefused;
}

// The values are filled in even when the call is refused, so the caller must go by the result. The
// third pointer is there for the signature shared with the font query.
int op_get_text_just(int* horizontal, int* vertical, int*) {
    if (horizontal != nullptr) *horizontal = g_just_h;
    if (vertical != nullptr) *vertical = g_just_v;
    return record("GetTextJust", {}, g_begun ? 0 : kRefused);
}

// Answers the fixed values 1, 0 and 0; TextFont and TextFace do not influence them.
int op_text_font_query(int* font, int* style, int* third) {
    if (font != nullptr) *font = 1;
    if (style != nullptr) *style = 0;
    if (third != nullptr) *third = 0;
    return record("TextFontQuery", {}, g_begun ? 0 : kRefused);
}

// As in the operations below, the order in the braces is the order in the recording, in the chart
// file and in the list handed to the drawing back ends, so it must not be changed on one side
// alone. The text is copied, so the caller's buffer is needed only during the call.
int op_text_line(int line, const char* text, int x, int y) {
    return describe(STI32_TEXT_LINE, "TextLine", {line, text_of(text), x, y});
}

int op_legend_labels(const char* title, const char* second) {
    return describe(STI32_LEGEND_LABELS, "LegendLabels", {text_of(title), text_of(second)});
}

// The count comes first, then the texts. A null entry becomes an empty text so that later ones
// keep their places: 2 with "A" and null gives 2, "A", "". A null list, or a count of zero or
// less, leaves the count alone.
std::vector<Arg> list_args(int count, const char* const* texts) {
    std::vector<Arg> args{count};
    for (int k = 0; k < count && texts != nullptr; ++k) args.emplace_back(text_of(texts[k]));
    return args;
}

int op_legend(int count, const char* const* texts) { return describe(STI32_LEGEND, "Legend", list_args(count, texts)); }
int op_data(int count, const char* const* texts) { return describe(STI32_DATA, "Data", list_args(count, texts)); }

int op_text_face(const char* face, int style, int third) {
    return describe(STI32_TEXT_FACE, "TextFace", {text_of(face), style, third});
}

// The joined labels are kept as one text; nothing is split here.
int op_pie_labels(const char* labels) { return describe(STI32_PIE_CHAR_LABELS, "PieCharLabels", {text_of(labels)}); }

int op_axis_label(int axis, const char* label, int location) {
    return describe(STI32_AXIS_LABEL, "AxisLabel", {axis, text_of(label), location});
}

// Each value keeps its own type in the list: the modes are stored as integers and the limits as
// doubles, which decides the type byte they get in a chart file.
int op_axis_scale(int axis, int minimum_mode, int maximum_mode, double minimum, double maximum) {
    return describe(STI32_AXIS_SCALE, "AxisScale", {axis, minimum_mode, maximum_mode, minimum, maximum});
}

int op_tick_mark(int axis, int a, int b, int c, double major, double minor, int style, int grid, int colour, int width) {
    return describe(STI32_TICK_MARK, "TickMark", {axis, a, b, c, major, minor, style, grid, colour, width});
}

int op_numeric_format(int axis, int a, int empty, int b, const char* prefix, const char* suffix) {
    return describe(STI32_TICK_LABEL_NUMERIC_FORMAT, "TickLabelNumericFormat",
                    {axis, a, empty, b, text_of(prefix), text_of(suffix)});
}

int op_tick_labels(int axis, int a, const char* labels) {
    return describe(STI32_TICK_LABEL_CHAR, "TickLabelChar", {axis, a, text_of(labels)});
}

// Gives Draw the nine-integer signature under which the lookup hands it out; only the first
// integer is passed on.
int op_draw_ints(int mode, int, int, int, int, int, int, int, int) { return op_draw(mode); }

// The static_cast picks the instance and fails to compile if its signature drifts from Sti32Ints.
// That matters because the void pointer drops the type, and a call through the wrong one is
// undefined.
template <int Ordinal>
void* ints_entry() {
    return reinterpret_cast<void*>(static_cast<Sti32Ints>(op_ints<Ordinal>));
}

// The callers name the signature explicitly, so an operation that does not match its alias from
// sti32.h is caught by the compiler before the type is lost in the void pointer.
template <typename Function>
void* entry_of(Function function) {
    return reinterpret_cast<void*>(function);
}

}  // namespace

// Has C linkage and default visibility so that it can be found by its plain name at run time. It
// depends on no state and can be asked before Begin. parse uses it as well, through known_ordinal,
// so a new case here also widens what chart files may contain.
extern "C" __attribute__((visibility("default"))) void* sti32_entry(int ordinal) {
    switch (ordinal) {
        case STI32_BEGIN: return entry_of<Sti32Void>(op_begin);
        case STI32_END: return entry_of<Sti32Void>(op_end);
        case STI32_NEW: return entry_of<Sti32Void>(op_new);
        case STI32_OPEN: return entry_of<Sti32Open>(op_open);
        case STI32_SAVE: return entry_of<Sti32Text>(op_save);
        case STI32_DEVICE: return entry_of<Sti32Texts>(op_device);
        case STI32_DRAW: return entry_of<Sti32Ints>(op_draw_ints);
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
        case STI32_PIE_CHAR_LABELS: return entry_of<Sti32Text>(op_pie_labels);
        case STI32_AXIS_LABEL: return entry_of<Sti32AxisLabel>(op_axis_label);
        case STI32_AXIS_SCALE: return entry_of<Sti32AxisScale>(op_axis_scale);
        case STI32_TICK_MARK: return entry_of<Sti32TickMark>(op_tick_mark);
        case STI32_TICK_LABEL_NUMERIC_FORMAT: return entry_of<Sti32NumericFormat>(op_numeric_format);
        case STI32_TICK_LABEL_CHAR: return entry_of<Sti32TickLabels>(op_tick_labels);
        case STI32_IMAGE_CONFIGURE_SIZE: return ints_entry<STI32_IMAGE_CONFIGURE_SIZE>();
        case STI32_IMAGE_CONFIGURE_INTERLACE: return ints_entry<STI32_IMAGE_CONFIGURE_INTERLACE>();
        case STI32_IMAGE_CONFIGURE_TRANSPARENCY: return ints_entry<STI32_IMAGE_CONFIGURE_TRANSPARENCY>();
        case STI32_R_CHART_APPEAR: return entry_of<Sti32ChartAppearQuery>(op_r_chart_appear);
        case STI32_TEXT_FACE: return entry_of<Sti32Face>(op_text_face);
        case STI32_EXPORT_TO_METAFILE: return entry_of<Sti32Metafile>(op_export_to_metafile);
        case STI32_DEVICE_CONTEXT: return entry_of<Sti32DeviceContextOp>(op_device_context);
        case STI32_EXPORT_GIF_IMAGE_MAP: return entry_of<Sti32ImageMap>(op_export_gif_image_map);
        case STI32_GET_TEXT_JUST: return entry_of<Sti32Outs>(op_get_text_just);
        case STI32_TEXT_FONT_QUERY: return entry_of<Sti32Outs>(op_text_font_query);
        case STI32_TEXT_LINE: return entry_of<Sti32TextLine>(op_text_line);
        case STI32_LEGEND_LABELS: return entry_of<Sti32Texts>(op_legend_labels);
        case STI32_LEGEND: return entry_of<Sti32List>(op_legend);
        case STI32_DATA: return entry_of<Sti32List>(op_data);
        // Null tells the runtime that the ordinal is not served, and it makes parse refuse a chart
        // file that contains it.
        default: return nullptr;
    }
}
