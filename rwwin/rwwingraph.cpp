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
#include "rwwin/rwwingraph.h"

#include <cstdio>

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

int16_t signed16(const uint8_t* bytes, size_t at) { return static_cast<int16_t>(le_get_u16(bytes, at)); }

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
    int width = header.right - header.left, height = header.bottom - header.top;
    if (width == 0 || height == 0) {
        width = header.units_per_inch * kEmptyWidthInches;
        height = header.units_per_inch * kEmptyHeightInches;
    }
    const int saved = SaveDC(dc);
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowOrgEx(dc, header.left, header.top, nullptr);
    SetWindowExtEx(dc, width, height, nullptr);
    SetViewportOrgEx(dc, rect.left, rect.top, nullptr);
    SetViewportExtEx(dc, rect.right - rect.left, rect.bottom - rect.top, nullptr);
    const bool played = PlayMetaFile(dc, metafile) != FALSE;
    RestoreDC(dc, saved);
    DeleteMetaFile(metafile);
    return played;
}

bool rw_win_print_graph(HDC dc, const RECT& rect, RwGraphPayload* payload) {
    if (payload == nullptr || payload->name == nullptr) return true;
    chart_convert(payload, kWindowsMetafile);
    if (payload->name == nullptr) return true;
    const std::vector<uint8_t> bytes = file_bytes(payload->name);
    std::remove(payload->name);
    if (bytes.empty() || dc == nullptr) return true;
    return rw_win_placeable_play(dc, rect, bytes.data(), bytes.size());
}
