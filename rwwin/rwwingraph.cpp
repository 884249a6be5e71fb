// Charts of report pages on the Windows side; see rwwingraph.h.
//
// A graph item carries the name of a temporary chart file in the chart
// library's own format. The viewer takes that file from the record, hands it
// to a chart box, which the chart library draws into its window, and deletes
// it when the next page is drawn. A printer has the chart exported as a placeable Windows metafile:
//
//   offset  size  contents (little-endian)
//   0       4     key 0x9AC6CDD7
//   4       2     handle (0)
//   6       8     bounding box: left, top, right, bottom (signed 16-bit)
//   14      2     units an inch
//   16      4     reserved
//   20      2     checksum
//   22      ...   the metafile (its header and records)
//
// and plays the metafile with the bounding box mapped onto the item's
// rectangle.
//
// The metafile after the placeable header:
//
//   offset  size  contents (little-endian)
//   0       18    header: type, header size in words (9), version, whole
//                 size in words (32-bit), object count, largest record in
//                 words (32-bit), 0
//   18      ...   records: size in words (32-bit, the 3-word head included),
//                 function (16-bit), parameter words; the last is the end
//                 record (size 3, function 0)
//
// The clipboard records its page into a metafile context, which records no
// viewport and no saved state: there the chart's records are rewritten
// (rw_win_placeable_for_page) so that window records alone place the chart,
// and the page's own state is recorded again after it.
#include "rwwin/rwwingraph.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>

#include "foundation/osfile.h"
#include "integration/chartsupport.h"
#include "platform/littleendian.h"
#include "report/rwmetafile.h"
#include "report/rwpage.h"
#include "report/rwpicture.h"
#include "report/rwservice.h"

namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr const char* kChartFormat = "zozaroziD";
constexpr int kWindowsMetafile = 1;   // chart_convert's kind
// The extent of a metafile whose bounding box is empty: this many times its
// units an inch.
constexpr int kEmptyWidthInches = 256, kEmptyHeightInches = 192;

constexpr size_t kMetafileHeaderSize = 18;
constexpr uint16_t kMetafileHeaderWords = 9;
constexpr uint16_t kMetafileVersion = 0x0300;
constexpr uint32_t kRecordHeadWords = 3;
constexpr uint16_t kEndRecord = 0x0000, kSetMapMode = 0x0103, kSetWindowOrg = 0x020B, kSetWindowExt = 0x020C;
constexpr uint16_t kSelectObject = 0x012D, kDeleteObject = 0x01F0;
constexpr uint16_t kCreatePen = 0x02FA, kCreateFont = 0x02FB, kCreateBrush = 0x02FC;
// The records a chart's page copy takes as they are: drawing, and the state
// the page records again after the chart (background mode and colour, drawing
// mode, text colour). Any other record (a viewport, a saved context, a clip,
// text alignment) would reach past the chart into the page.
constexpr uint16_t kCopiedRecords[] = {
    0x0102,  // SetBkMode
    0x0104,  // SetROP2
    0x0201,  // SetBkColor
    0x0209,  // SetTextColor
    0x0213,  // LineTo
    0x0214,  // MoveTo
    0x0324,  // Polygon
    0x0325,  // Polyline
    0x0418,  // Ellipse
    0x041B,  // Rectangle
    0x0521,  // TextOut
    0x0538,  // PolyPolygon
    0x061C,  // RoundRect
    0x0A32,  // ExtTextOut
};
// The players' object table, and the parameter words below which a player
// makes no object of a kind (the record then takes no slot).
constexpr size_t kPlayerObjects = 1024;
constexpr size_t kBrushWords = 4, kPenWords = 5, kFontWords = 9;

int16_t signed16(const uint8_t* bytes, size_t at) { return static_cast<int16_t>(le_get_u16(bytes, at)); }

// The window a placeable metafile starts with: its bounding box, or units an
// inch times 256 by 192 at the box's corner when the box is empty.
struct ChartWindow {
    int org_x, org_y, ext_x, ext_y;
};
ChartWindow placeable_window(const RwWinPlaceable& header) {
    ChartWindow w{header.left, header.top, header.right - header.left, header.bottom - header.top};
    if (w.ext_x == 0 || w.ext_y == 0) {
        w.ext_x = header.units_per_inch * kEmptyWidthInches;
        w.ext_y = header.units_per_inch * kEmptyHeightInches;
    }
    return w;
}

// A record of the function with the parameter bytes.
void put_record(std::vector<uint8_t>* out, uint16_t function, const uint8_t* parameters, size_t bytes,
                uint32_t* largest) {
    const auto words = static_cast<uint32_t>(kRecordHeadWords + bytes / 2);
    le_append_u32(*out, words);
    le_append_u16(*out, function);
    out->insert(out->end(), parameters, parameters + bytes);
    *largest = std::max(*largest, words);
}

void put_words(std::vector<uint8_t>* out, uint16_t function, std::initializer_list<int> words, uint32_t* largest) {
    std::vector<uint8_t> bytes;
    for (const int w : words) le_append_u16(bytes, static_cast<uint16_t>(w));
    put_record(out, function, bytes.data(), bytes.size(), largest);
}

// The page's window records that put the chart's window onto the rectangle
// (the origin alone when the extent stays): false when they do not fit the
// 16-bit words of the records.
bool page_window(const ChartWindow& chart, const RECT& rect, SIZE page, bool with_extent, std::vector<uint8_t>* out,
                 uint32_t* largest) {
    const auto fits = [](double v) { return std::isfinite(v) && v >= INT16_MIN && v <= INT16_MAX; };
    const double width = rect.right - rect.left, height = rect.bottom - rect.top;
    const double ext_x = std::round(page.cx * static_cast<double>(chart.ext_x) / width);
    const double ext_y = std::round(page.cy * static_cast<double>(chart.ext_y) / height);
    if (!fits(ext_x) || !fits(ext_y) || ext_x == 0 || ext_y == 0) return false;
    // From the rounded extent, so that the chart's origin lands on the
    // rectangle's corner and only its far edges carry the rounding.
    const double org_x = std::round(chart.org_x - rect.left * ext_x / page.cx);
    const double org_y = std::round(chart.org_y - rect.top * ext_y / page.cy);
    if (!fits(org_x) || !fits(org_y)) return false;
    put_words(out, kSetWindowOrg, {static_cast<int>(org_y), static_cast<int>(org_x)}, largest);
    if (with_extent) put_words(out, kSetWindowExt, {static_cast<int>(ext_y), static_cast<int>(ext_x)}, largest);
    return true;
}

std::vector<uint8_t> file_bytes(const char* name) {
    std::vector<uint8_t> bytes;
    std::FILE* file = sys_fopen(name, SYS_FOPEN_RB);
    if (file == nullptr) return bytes;
    uint8_t piece[4096];
    for (size_t got = 0; (got = std::fread(piece, 1, sizeof piece, file)) > 0;) bytes.insert(bytes.end(), piece, piece + got);
    std::fclose(file);
    return bytes;
}

}  // namespace

void rw_win_view_graph(MetafileItem& record, const RwWinPagePlace& place, std::vector<std::string>* temporary,
                       RwWinChartFrame frame) {
    auto* graph = static_cast<RwGraphPayload*>(record.item.payload);
    const RwRect r = rw_item_rect(&record.item);
    // The chart box draws from the file after the record is gone: the page
    // takes the file from the record, so the reader does not delete it.
    std::string file;
    if (graph != nullptr && graph->name != nullptr) {
        file = graph->name;
        rw_free(graph->name);
        graph->name = nullptr;
        temporary->push_back(file);
    }
    BoxObject* box = frame(r.x * place.scale_x + place.origin_x, (record.band + r.y) * place.scale_y + place.origin_y,
                           r.width * place.scale_x, r.height * place.scale_y);
    if (box != nullptr && !file.empty()) chart_set_file(box, file.c_str(), kChartFormat);
}

bool rw_win_placeable_read(const uint8_t* bytes, size_t size, RwWinPlaceable* out) {
    if (bytes == nullptr || size < RW_WIN_PLACEABLE_SIZE || le_get_u32(bytes, 0) != kPlaceableKey) return false;
    out->left = signed16(bytes, 6);
    out->top = signed16(bytes, 8);
    out->right = signed16(bytes, 10);
    out->bottom = signed16(bytes, 12);
    out->units_per_inch = le_get_u16(bytes, 14);
    return true;
}

bool rw_win_placeable_play(HDC dc, const RECT& rect, const uint8_t* bytes, size_t size) {
    RwWinPlaceable header;
    if (!rw_win_placeable_read(bytes, size, &header)) return false;
    HMETAFILE metafile =
        SetMetaFileBitsEx(static_cast<UINT>(size - RW_WIN_PLACEABLE_SIZE), bytes + RW_WIN_PLACEABLE_SIZE);
    if (metafile == nullptr) return false;
    const ChartWindow window = placeable_window(header);
    const int saved = SaveDC(dc);
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowOrgEx(dc, window.org_x, window.org_y, nullptr);
    SetWindowExtEx(dc, window.ext_x, window.ext_y, nullptr);
    SetViewportOrgEx(dc, rect.left, rect.top, nullptr);
    SetViewportExtEx(dc, rect.right - rect.left, rect.bottom - rect.top, nullptr);
    const bool played = PlayMetaFile(dc, metafile) != FALSE;
    RestoreDC(dc, saved);
    DeleteMetaFile(metafile);
    return played;
}

RwWinPagePlay rw_win_placeable_for_page(const uint8_t* bytes, size_t size, const RECT& rect, SIZE page,
                                        size_t max_objects, std::vector<uint8_t>* out, size_t* objects) {
    out->clear();
    *objects = 0;
    RwWinPlaceable header;
    if (!rw_win_placeable_read(bytes, size, &header)) return RwWinPagePlay::damaged;
    const uint8_t* metafile = bytes + RW_WIN_PLACEABLE_SIZE;
    const size_t length = size - RW_WIN_PLACEABLE_SIZE;
    if (length < kMetafileHeaderSize || le_get_u16(metafile, 2) != kMetafileHeaderWords) return RwWinPagePlay::damaged;
    if (rect.right <= rect.left || rect.bottom <= rect.top || page.cx <= 0 || page.cy <= 0)
        return RwWinPagePlay::unplaceable;

    std::vector<uint8_t> records;
    uint32_t largest = 0;
    ChartWindow window = placeable_window(header);
    // A window extent a player refuses (zero) leaves a fresh context's.
    if (window.ext_x == 0 || window.ext_y == 0) window.ext_x = window.ext_y = 1;
    if (!page_window(window, rect, page, true, &records, &largest)) return RwWinPagePlay::unplaceable;
    // The chart's object table as a player fills it (a made object takes the
    // first free slot; a full table makes none), each slot naming the
    // distinct object it holds; the distinct objects in the order made.
    std::vector<int> slots;
    std::map<std::string, int> made;
    size_t at = kMetafileHeaderSize;
    while (at < length) {
        if (length - at < kRecordHeadWords * 2) return RwWinPagePlay::damaged;
        const uint32_t words = le_get_u32(metafile, at);
        if (words < kRecordHeadWords || words > (length - at) / 2) return RwWinPagePlay::damaged;
        const uint16_t function = le_get_u16(metafile, at + 4);
        const uint8_t* p = metafile + at + 6;
        const size_t n = words - kRecordHeadWords;  // parameter words
        at += static_cast<size_t>(words) * 2;
        // A parameter beyond the record reads 0, as players read it.
        const auto word = [&](size_t i) { return i < n ? static_cast<int>(signed16(p, 2 * i)) : 0; };
        if (function == kEndRecord) break;
        switch (function) {
            case kSetMapMode: break;
            case kSetWindowOrg:
                window.org_x = word(1);
                window.org_y = word(0);
                if (!page_window(window, rect, page, false, &records, &largest)) return RwWinPagePlay::unplaceable;
                break;
            case kSetWindowExt:
                if (word(0) == 0 || word(1) == 0) break;  // refused by players
                window.ext_x = word(1);
                window.ext_y = word(0);
                if (!page_window(window, rect, page, true, &records, &largest)) return RwWinPagePlay::unplaceable;
                break;
            case kCreateBrush:
            case kCreatePen:
            case kCreateFont: {
                const size_t least = function == kCreateBrush ? kBrushWords : function == kCreatePen ? kPenWords : kFontWords;
                if (n < least || slots.size() >= kPlayerObjects) break;
                std::string key{static_cast<char>(function & 0xFF), static_cast<char>(function >> 8)};
                key.append(reinterpret_cast<const char*>(p), 2 * n);
                auto found = made.find(key);
                if (found == made.end()) {
                    if (made.size() >= max_objects) return RwWinPagePlay::unplaceable;
                    found = made.emplace(std::move(key), static_cast<int>(made.size())).first;
                    put_record(&records, function, p, 2 * n, &largest);
                }
                auto slot = std::find(slots.begin(), slots.end(), -1);
                if (slot == slots.end()) slot = slots.insert(slots.end(), -1);
                *slot = found->second;
                break;
            }
            case kSelectObject: {
                const int slot = word(0);
                if (slot >= 0 && static_cast<size_t>(slot) < slots.size() && slots[static_cast<size_t>(slot)] >= 0)
                    put_words(&records, kSelectObject, {slots[static_cast<size_t>(slot)]}, &largest);
                break;
            }
            case kDeleteObject: {
                const int slot = word(0);
                if (slot >= 0 && static_cast<size_t>(slot) < slots.size()) slots[static_cast<size_t>(slot)] = -1;
                break;
            }
            default:
                if (std::find(std::begin(kCopiedRecords), std::end(kCopiedRecords), function) ==
                    std::end(kCopiedRecords))
                    return RwWinPagePlay::unplaceable;
                put_record(&records, function, p, 2 * n, &largest);
                break;
        }
    }
    put_words(&records, kEndRecord, {}, &largest);

    const auto total = static_cast<uint32_t>((kMetafileHeaderSize + records.size()) / 2);
    for (const uint16_t w : {uint16_t{1}, kMetafileHeaderWords, kMetafileVersion}) le_append_u16(*out, w);
    le_append_u32(*out, total);
    le_append_u16(*out, static_cast<uint16_t>(made.size()));
    le_append_u32(*out, largest);
    le_append_u16(*out, 0);
    out->insert(out->end(), records.begin(), records.end());
    *objects = made.size();
    return RwWinPagePlay::placed;
}

RwWinPagePlay rw_win_placeable_play_page(HDC dc, RwWinMetafilePage* page, const RECT& rect, const uint8_t* bytes,
                                         size_t size) {
    std::vector<uint8_t> rewritten;
    size_t objects = 0;
    const RwWinPagePlay result =
        rw_win_placeable_for_page(bytes, size, rect, page->extent, page->objects_left, &rewritten, &objects);
    if (result != RwWinPagePlay::placed) return result;
    HMETAFILE metafile = SetMetaFileBitsEx(static_cast<UINT>(rewritten.size()), rewritten.data());
    if (metafile == nullptr) return RwWinPagePlay::damaged;
    page->objects_left -= objects;
    const bool played = PlayMetaFile(dc, metafile) != FALSE;
    DeleteMetaFile(metafile);
    // The context itself kept the page's state (a play saves and restores
    // it); what the chart set is recorded over with it.
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetWindowExtEx(dc, page->extent.cx, page->extent.cy, nullptr);
    for (const UINT kind : {OBJ_PEN, OBJ_BRUSH, OBJ_FONT}) SelectObject(dc, GetCurrentObject(dc, kind));
    SetTextColor(dc, GetTextColor(dc));
    SetBkColor(dc, GetBkColor(dc));
    SetBkMode(dc, GetBkMode(dc));
    SetROP2(dc, GetROP2(dc));
    return played ? RwWinPagePlay::placed : RwWinPagePlay::damaged;
}

bool rw_win_print_graph(HDC dc, const RECT& rect, RwGraphPayload* payload, RwWinMetafilePage* page) {
    if (payload == nullptr || payload->name == nullptr) return true;
    chart_convert(payload, kWindowsMetafile);
    if (payload->name == nullptr) return true;
    const std::vector<uint8_t> bytes = file_bytes(payload->name);
    std::remove(payload->name);
    if (bytes.empty() || dc == nullptr) return true;
    if (page != nullptr)
        return rw_win_placeable_play_page(dc, page, rect, bytes.data(), bytes.size()) != RwWinPagePlay::damaged;
    return rw_win_placeable_play(dc, rect, bytes.data(), bytes.size());
}
