// The "windows" printer driver and the "clipboard" driver.
//
// Both draw report pages with GDI: the "windows" driver on a printer device
// context of the window layer (one page image per page), the "clipboard"
// driver into a memory metafile per page that goes onto the clipboard as a
// metafile picture. Report positions are twips; on the device a point (x, y)
// becomes (x * scale x + offset x, y * scale y + offset y), where the scales
// are the device's pixels per twip and the offsets the page's left and top
// margins in device units. Texts go through the report writer's line
// placement, which draws each run when its position is known. A chart is its
// Windows metafile played onto the item's rectangle; on the clipboard's
// page, whose metafile records no viewport, the chart's records are placed
// there with window records alone (rwwingraph.h).
//
// The printer's paper, orientation and duplex travel in its DEVMODE; a page
// whose settings change it resets the device context. The print dialog
// (operation -1 on a printer request) fills the request from the dialog's
// choice and keeps the dialog's DEVNAMES and DEVMODE as the printer settings
// that later devices print with.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "mswin/mwpicture.h"
#include "report/rwdevice.h"
#include "report/rwdriver.h"
#include "report/rwerror.h"
#include "report/rwgui.h"
#include "report/rwpage.h"
#include "report/rwservice.h"
#include "rwwin/rwwin.h"
#include "rwwin/rwwingraph.h"

namespace {

// Goes to rw_page_default_margins together with RW_UNIT_INCHES, so a margin nobody set becomes a
// quarter of an inch, 360 twips.
constexpr int kDefaultMargin = 250;          // thousandths of an inch
constexpr int kPrinterError = 85;            // "Could not open printer."
constexpr int kNoDefaultPrinter = 86;
constexpr int kDeviceFontFamily = 1;         // device font resolution, kind 1
// The print job's name when the device has no title.
constexpr const char* kDocumentName = "Velmora Report Output";

struct Paper {
    const char* text;
    // The dmPaperSize value of a DEVMODE. Codes do not repeat in the table, so looking up a text
    // by its code does not depend on the order, while looking up a code by its size does.
    int code;
};
// Searched in this order.
constexpr Paper kPapers[] = {
    {"8.5 x 11in (Letter)", 1},
    {"8.5 x 11in (Letter Small)", 2},
    {"11 x 17in (Tabloid)", 3},
    {"17 x 11in (Ledger)", 4},
    {"8.5 x 14in (Legal)", 5},
    {"5.5 x 8.5in (Statement)", 6},
    {"7.25 x 10.5in (Executive)", 7},
    {"297 x 420mm (A3)", 8},
    {"210 x 297mm (A4)", 9},
    {"210 x 297mm (Small A4)", 10},
    {"148 x 210mm (A5)", 11},
    {"250 x 354mm (B4)", 12},
    {"182 x 257mm (B5)", 13},
    {"8.5 x 13in (Folio)", 14},
    {"215 x 275mm (Quarto)", 15},
    {"10 x 14in", 16},
    {"11 x 17in", 17},
    {"17 x 22in (C Sheet)", 24},
    {"22 x 34in (D Sheet)", 25},
    {"34 x 44in (E Sheet)", 26},
    {"8.5 x 11in (Note)", 18},
    {"3.875 x 8.875in (Envelope #9)", 19},
    {"4.125 x 9.5in (Envelope #10)", 20},
    {"4.5 x 10.375in (Envelope #11)", 21},
    {"4.75 x 11in (Envelope #12)", 22},
    {"5 x 11.5in (Envelope #14)", 23},
    {"110 x 220mm (Envelope DL)", 27},
    {"162 x 229mm (Envelope C5)", 28},
    {"324 x 458mm (Envelope C3)", 29},
    {"229 x 324mm (Envelope C4)", 30},
    {"114 x 162mm (Envelope C6)", 31},
    {"114 x 229mm (Envelope C65)", 32},
    {"250 x 353mm (Envelope B4)", 33},
    {"176 x 250mm (Envelope B5)", 34},
    {"176 x 125mm (Envelope B6)", 35},
    {"110 x 230mm (Env. Italy)", 36},
    {"3.875 x 7.5in (Env. Monarch)", 37},
    {"3.625 x 6.5in (Env. Personal)", 38},
    {"14.875 x 11in (US Std Fanfold)", 39},
    {"8.5 x 12in (German Std FF)", 40},
    {"8.5 x 13in (German Legal Std FF)", 41},
};

// A size text in twips; false when it does not parse.
bool paper_twips(const char* text, int* width, int* height) {
    // With the unit bits at zero a size counts as twips until the parsed text sets a unit, and the
    // conversion below then brings the result to twips. When the text does not parse, the outputs
    // keep the caller's values; page_defaults counts on that for its fallback size.
    PageSettings page;
    rw_page_settings_clear(&page);
    page.unit_flags = 0;
    if (rw_page_settings_parse(&page, 0, -1, text, nullptr, nullptr, nullptr, nullptr) != 0) return false;
    rw_page_settings_to_twips(&page, RW_DEFAULT_CHAR_WIDTH, RW_DEFAULT_LINE_HEIGHT);
    *width = page.width;
    *height = page.height;
    return page.width > 0 && page.height > 0;
}

// The LOGFONT serves as the search key, including the character set found for the face. The cache
// owns the handle: callers of run_font select it and put the old font back, but do not delete it.
struct CachedFont {
    LOGFONTA font;
    HFONT handle;
};

// The private record of both drivers.
struct WinPrinter {
    RwHandle device = 0;
    bool clipboard = false;
    // Owned by this record unless parent is set. For the clipboard it is the metafile being
    // recorded, and it is null between pages.
    HDC dc = nullptr;
    // This and devnames are freed on close, or by open_failed, unless they are borrowed from the
    // parent.
    HGLOBAL devmode = nullptr;
    HGLOBAL devnames = nullptr;
    // The page's margins in device units, set by begin_page; zero on the clipboard, where the
    // picture starts at the margin corner.
    int offset_x = 0, offset_y = 0;
    // The page being printed, copied from the caller and completed with the device's size when it
    // has none of its own.
    PageSettings page{};
    // Device units per twip: 0.5 on a 720 dpi printer, and 1 on the clipboard, whose window is
    // laid out in twips.
    double scale_x = 1, scale_y = 1;
    // Borrowed from the driver argument; its owner frees it through settings_free.
    RwWinPrintSettings* settings = nullptr;
    // The file the job is written to; empty sends it to the printer's port.
    std::string output;
    WinPrinter* parent = nullptr;  // sharing the parent's printer
    bool page_open = false;
    // Set once StartDocA has succeeded, so that close ends just a document this record began. It
    // stays false for a record on its parent's printer.
    bool document = false;
    std::vector<CachedFont> fonts;
    // Holds the runs of the current line until they can be placed, which is why it has to be
    // flushed before other drawing and before the page ends.
    TextPlacer placer;
    HDC measure = nullptr;         // the clipboard's screen context in twips
    RwWinMetafilePage metafile_page;  // the clipboard page's window extent and chart objects
};

// The null preset stays when the query stores nothing, and callers test for it.
WinPrinter* printer_of(RwHandle device) {
    void* data = nullptr;
    rw_device_query(device, RW_DQ_DRIVER_DATA, &data);
    return static_cast<WinPrinter*>(data);
}

// An empty text comes back as null, so callers have one test for "not given". The text still
// belongs to the device.
const char* text_query(RwHandle device, int code) {
    const char* text = nullptr;
    rw_device_query(device, code, &text);
    return text != nullptr && *text != '\0' ? text : nullptr;
}

// ---- DEVMODE ---------------------------------------------------------------------------------

bool devmode_read(HGLOBAL handle, DEVMODEA* out) {
    // The size test keeps the copy inside the block. Just the public DEVMODEA is copied out, so
    // the lock ends here and callers work on a copy of their own; changes reach the block through
    // devmode_store.
    if (handle == nullptr || GlobalSize(handle) < sizeof(DEVMODEA)) return false;
    const void* p = GlobalLock(handle);
    if (p == nullptr) return false;
    std::memcpy(out, p, sizeof *out);
    GlobalUnlock(handle);
    return true;
}

bool devmode_store(HGLOBAL handle, const DEVMODEA& mode) {
    if (handle == nullptr || GlobalSize(handle) < sizeof(DEVMODEA)) return false;
    void* p = GlobalLock(handle);
    if (p == nullptr) return false;
    // Writes over the public part and leaves bytes that follow it in a larger block as they were.
    std::memcpy(p, &mode, sizeof mode);
    GlobalUnlock(handle);
    return true;
}

// Gives the print dialog handles of its own: PrintDlgA may free or replace what it is passed, and
// the stored settings have to survive a cancelled dialog.
HGLOBAL global_copy(HGLOBAL handle) {
    if (handle == nullptr) return nullptr;
    const size_t size = GlobalSize(handle);
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
    if (copy == nullptr) return nullptr;
    const void* from = GlobalLock(handle);
    void* to = GlobalLock(copy);
    if (from != nullptr && to != nullptr) std::memcpy(to, from, size);
    if (from != nullptr) GlobalUnlock(handle);
    if (to != nullptr) GlobalUnlock(copy);
    return copy;
}

HGLOBAL devmode_new(const DEVMODEA& mode) {
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVMODEA));
    if (handle != nullptr) devmode_store(handle, mode);
    return handle;
}

// The driver and device texts of a DEVNAMES.
bool devnames_read(HGLOBAL handle, std::string* driver, std::string* device) {
    if (handle == nullptr) return false;
    const size_t size = GlobalSize(handle);
    const auto* p = static_cast<const char*>(GlobalLock(handle));
    if (p == nullptr) return false;
    bool ok = size >= sizeof(DEVNAMES);
    if (ok) {
        DEVNAMES names{};
        std::memcpy(&names, p, sizeof names);
        auto text_at = [&](WORD offset, std::string* out) {
            // Both offsets count from the start of the block, in bytes for the ANSI structure. A
            // text is taken when it starts inside the block and its terminating zero lies there
            // too, so the assignment below cannot read past the end.
            if (offset >= size) return false;
            const void* end = std::memchr(p + offset, 0, size - offset);
            if (end == nullptr) return false;
            *out = p + offset;
            return true;
        };
        ok = text_at(names.wDriverOffset, driver) && text_at(names.wDeviceOffset, device);
    }
    GlobalUnlock(handle);
    return ok;
}

// The paper size of the DEVMODE in twips.
bool devmode_paper_twips(const DEVMODEA& mode, int* width, int* height) {
    // A known paper code decides by its table text, whatever the length and width fields hold.
    // Otherwise those fields count in tenths of a millimetre: 2100 gives 2100 * 1440 / 254 = 11905
    // twips.
    if (const char* text = rw_win_paper_text(mode.dmPaperSize)) return paper_twips(text, width, height);
    if (mode.dmPaperWidth <= 0 || mode.dmPaperLength <= 0) return false;
    *width = static_cast<int>(mode.dmPaperWidth * 1440L / 254);
    *height = static_cast<int>(mode.dmPaperLength * 1440L / 254);
    return true;
}

// ---- Fonts --------------------------------------------------------------------------------

int CALLBACK charset_found(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM data) {
    *reinterpret_cast<bool*>(data) = true;
    // Zero stops the enumeration, since one match answers the question.
    return 0;
}

// The cached font of a run, made on first use.
HFONT run_font(WinPrinter* w, const char* face, int size, int flags) {
    LOGFONTA font{};
    // A negative height asks for the character height instead of the cell height. A size of 240
    // twips at 600 dpi gives 240 * 600 / 1440 = 100, so lfHeight is -100.
    font.lfHeight = -static_cast<LONG>(size * w->scale_y + 0.5);
    // The flags hold three two-bit fields, for bold, italic and underline from the lowest bits up,
    // and a field turns its style on when it is 1. Flags 17 (binary 010001) mean bold and
    // underlined.
    font.lfWeight = (flags & 3) == 1 ? FW_BOLD : FW_DONTCARE;
    font.lfItalic = ((flags >> 2) & 3) == 1 ? 1 : 0;
    font.lfUnderline = ((flags >> 4) & 3) == 1 ? 1 : 0;
    font.lfQuality = PROOF_QUALITY;
    // A long face name is cut to the LOGFONT's field. Cached names were cut the same way, so the
    // comparison below still finds them.
    std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s", face != nullptr ? face : "");
    int charset = -1;
    for (const CachedFont& c : w->fonts) {
        if (std::strcmp(c.font.lfFaceName, font.lfFaceName) != 0) continue;
        // Remembered even when size or style differ: another font of the same face reuses the
        // character set and skips the enumeration further down.
        charset = c.font.lfCharSet;
        if (c.font.lfHeight == font.lfHeight && c.font.lfWeight == font.lfWeight &&
            c.font.lfItalic == font.lfItalic && c.font.lfUnderline == font.lfUnderline)
            return c.handle;
    }
    if (charset < 0) {
        // A new face: the code page's character set when the face has it.
        LOGFONTA probe{};
        probe.lfCharSet = static_cast<BYTE>(rw_win_charset_of_code_page(GetACP()));
        std::snprintf(probe.lfFaceName, sizeof probe.lfFaceName, "%s", font.lfFaceName);
        bool found = false;
        HDC dc = w->dc != nullptr ? w->dc : w->measure;
        EnumFontFamiliesExA(dc, &probe, charset_found, reinterpret_cast<LPARAM>(&found), 0);
        charset = found ? probe.lfCharSet : DEFAULT_CHARSET;
    }
    font.lfCharSet = static_cast<BYTE>(charset);
    HFONT handle = CreateFontIndirectA(&font);
    // A font that could not be made is not cached, so the next run tries again. Callers then draw
    // with the font already selected.
    if (handle != nullptr) w->fonts.push_back({font, handle});
    return handle;
}

// Works because draw_run and text_width put the old font back after use: GDI does not delete a
// font that is still selected into a device context.
void fonts_free(WinPrinter* w) {
    for (const CachedFont& c : w->fonts) DeleteObject(c.handle);
    w->fonts.clear();
}

// ---- Drawing --------------------------------------------------------------------------------

int device_x(const WinPrinter* w, int x) { return static_cast<int>(x * w->scale_x) + w->offset_x; }
// The scaled value is cut to a whole unit before the offset is added. At scale 0.5 with offset
// 360, y = 1441 becomes 720 + 360 = 1080.
int device_y(const WinPrinter* w, int y) { return static_cast<int>(y * w->scale_y) + w->offset_y; }

// The run's own font comes first, then the device's, then Arial. Measuring and drawing both go
// through here, so a width belongs to the face that is drawn.
const char* run_face(const WinPrinter* w, const char* font) {
    if (font != nullptr && *font != '\0') return font;
    const char* device_font = text_query(w->device, RW_DQ_FONT_NAME);
    return device_font != nullptr ? device_font : "Arial";
}

// The callback the text placer draws with; data is the WinPrinter. Without a device context it
// reports success and draws nothing.
int draw_run(int x, int y, const char* text, const char* font, int size, int flags, void* data) {
    auto* w = static_cast<WinPrinter*>(data);
    if (w->dc == nullptr || text == nullptr) return 0;
    HFONT handle = run_font(w, run_face(w, font), size, flags);
    // The old font goes back after the text, so the cached one can be deleted later, even when the
    // device context lives on with the parent.
    HGDIOBJ old = handle != nullptr ? SelectObject(w->dc, handle) : nullptr;
    const BOOL drawn = TextOutA(w->dc, device_x(w, x), device_y(w, y), text, static_cast<int>(std::strlen(text)));
    if (old != nullptr) SelectObject(w->dc, old);
    return drawn ? 0 : 1;
}

// The callback for the sides of a box, drawn with the pen the device context holds. Both end
// points are scaled as positions rather than scaling the length, so segments that share a corner
// in twips meet on the same device unit.
int draw_segment(int x, int y, int length, int horizontal, void* data) {
    auto* w = static_cast<WinPrinter*>(data);
    if (w->dc == nullptr) return 0;
    MoveToEx(w->dc, device_x(w, x), device_y(w, y), nullptr);
    if (horizontal)
        LineTo(w->dc, device_x(w, x + length), device_y(w, y));
    else
        LineTo(w->dc, device_x(w, x), device_y(w, y + length));
    return 0;
}

// The text's width in twips, measured on the printer or, for the clipboard,
// on a screen context in twips.
int text_width(WinPrinter* w, const OutputItem* item) {
    const auto* run = static_cast<const TextRun*>(item->payload);
    if (run == nullptr || run->text == nullptr) return 0;
    // A metafile context records and cannot measure, so the clipboard measures on its screen
    // context. Its map mode is twips and the record's scale is 1, so the extent needs no
    // conversion.
    HDC dc = w->clipboard ? w->measure : w->dc;
    if (dc == nullptr) return 0;
    HFONT handle = run_font(w, run_face(w, run->font_name), run->size, run->flags);
    HGDIOBJ old = handle != nullptr ? SelectObject(dc, handle) : nullptr;
    SIZE size{};
    int length = static_cast<int>(std::strlen(run->text));
    // A positive length shorter than the text limits the measure to that many leading characters.
    if (item->length > 0 && item->length < length) length = item->length;
    GetTextExtentPoint32A(dc, run->text, length, &size);
    if (old != nullptr) SelectObject(dc, old);
    if (w->clipboard) return size.cx;
    // Back from device units to twips: 300 units at scale 0.5 are 600 twips.
    return w->scale_x > 0 ? static_cast<int>(size.cx / w->scale_x) : 0;
}

// The item's rectangle on the device, its band at the position.
RECT device_rect(const WinPrinter* w, const OutputItem* item, int band) {
    // Right and bottom are scaled as positions of their own, so two items that touch in twips
    // touch on the device too, without a gap from rounding.
    const RwRect r = rw_item_rect(item);
    return RECT{device_x(w, r.x), device_y(w, band + r.y), device_x(w, r.x + r.width),
                device_y(w, band + r.y + r.height)};
}

int output_item(WinPrinter* w, OutputItem* item) {
    const int band = rw_device_position(w->device);
    // The first flag that matches decides how the item is drawn. The branches after this one first
    // call the placer without an item, so that text still waiting for its position is drawn before
    // the box, picture or chart.
    if (item->flags & RW_ITEM_TEXT) {
        rw_text_place(item, &w->placer, band, text_width(w, item), draw_run, w);
    } else if (item->flags & RW_ITEM_BOX) {
        rw_text_place(nullptr, &w->placer, band, 0, draw_run, w);
        rw_box_segments(item, band, draw_segment, w);
    } else if (item->flags & RW_ITEM_PICTURE) {
        // A picture the Windows side holds is painted by the driver into the
        // item's scaled rectangle; any other draws nothing.
        rw_text_place(nullptr, &w->placer, band, 0, draw_run, w);
        const auto* payload = static_cast<const RwPicturePayload*>(item->payload);
        const RwPicture* picture = payload != nullptr ? payload->picture : nullptr;
        // Bit 0 marks a picture held by the Windows side; its pixels pointer then leads to a
        // PictureRecord and not to an image, hence the cast below.
        if (picture != nullptr && (picture->flags & 1) && picture->pixels != nullptr && w->dc != nullptr) {
            const RECT rect = device_rect(w, item, band);
            wc_picture_draw(w->dc, nullptr, &rect, reinterpret_cast<PictureRecord*>(picture->pixels));
        }
    } else if (item->flags & RW_ITEM_CHART) {
        // The chart's metafile played onto the item's scaled rectangle. A
        // metafile context (the clipboard's) records no viewport: there the
        // chart's records are placed on the rectangle with window records
        // alone, and the page's own window and drawing state are recorded
        // again after it. A chart too small for the page's window words, or
        // one whose objects would overfill the page's object table, is left
        // out of the clipboard's page.
        rw_text_place(nullptr, &w->placer, band, 0, draw_run, w);
        if (!rw_win_print_graph(w->dc, device_rect(w, item, band), static_cast<RwGraphPayload*>(item->payload),
                                w->clipboard ? &w->metafile_page : nullptr))
            return 1;
    }
    return rw_device_status(w->device, "Windows");
}

// ---- Page settings --------------------------------------------------------------------------

// Unset margins, paper, orientation and duplex from the printer.
void page_defaults(WinPrinter* w) {
    PageSettings* g = nullptr;
    // The query returns the device's own settings, not a copy. What is filled in here stays there,
    // and begin_page falls back on it later.
    rw_device_query(w->device, RW_DQ_PAGE, &g);
    if (g == nullptr) return;
    rw_page_default_margins(g, kDefaultMargin, RW_UNIT_INCHES);
    DEVMODEA mode{};
    const bool have_mode = devmode_read(w->devmode, &mode);
    // Letter size, 8.5 by 11 inches at 1440 twips, for a printer whose DEVMODE is missing or tells
    // no size.
    int width = 12240, height = 15840;
    if (have_mode) devmode_paper_twips(mode, &width, &height);
    if (g->width == -1) {
        g->width = width;
        // Clears the two unit bits of the width, because the value just stored is in twips and a
        // later conversion must not scale it again.
        g->unit_flags &= ~(3 << RW_UNITS_WIDTH);
    }
    if (g->height == -1) {
        g->height = height;
        g->unit_flags &= ~(3 << RW_UNITS_HEIGHT);
    }
    if (g->orientation == -1 && have_mode) g->orientation = mode.dmOrientation == DMORIENT_LANDSCAPE ? 1 : 0;
    // DM_DUPLEX among the fields is taken as the sign that the printer knows duplex. The report's
    // values are 1 for one side, 2 for horizontal and 3 for vertical.
    if (g->duplex == -1 && have_mode && (mode.dmFields & DM_DUPLEX))
        g->duplex = mode.dmDuplex == DMDUP_VERTICAL ? 3 : mode.dmDuplex == DMDUP_HORIZONTAL ? 2 : 1;
}

// Has to follow a reset of the device context, since new settings can change the resolution.
void scales_compute(WinPrinter* w) {
    if (w->dc == nullptr) return;
    w->scale_x = GetDeviceCaps(w->dc, LOGPIXELSX) / 1440.0;
    w->scale_y = GetDeviceCaps(w->dc, LOGPIXELSY) / 1440.0;
}

// Writes the page into the DEVMODE and resets the device context on a change.
void page_apply(WinPrinter* w, const PageSettings& page) {
    DEVMODEA mode{};
    if (!devmode_read(w->devmode, &mode)) return;
    // False means the DEVMODE already says what the page asks for, so pages with equal settings do
    // not reset the device context. Both callers run this outside StartPage and EndPage, where
    // Windows does not allow a reset.
    if (!rw_win_devmode_write(&mode, page, (mode.dmFields & DM_DUPLEX) != 0)) return;
    devmode_store(w->devmode, mode);
    if (w->dc != nullptr) ResetDCA(w->dc, &mode);
}

// ---- Open and close ------------------------------------------------------------------------

// The print dialog for a device: the default printer without showing itself
// when asked; fills the record's handles and device context.
bool dialog_choose(WinPrinter* w, bool silent) {
    PRINTDLGA pd{};
    pd.lStructSize = sizeof pd;
    // PD_RETURNDEFAULT requires both handles to be null on entry, which the zeroed structure
    // provides. The returned context and handles then belong to the record.
    pd.Flags = PD_RETURNDC | PD_NOPAGENUMS | (silent ? PD_RETURNDEFAULT : 0);
    if (!PrintDlgA(&pd)) return false;
    w->dc = pd.hDC;
    w->devmode = pd.hDevMode;
    w->devnames = pd.hDevNames;
    return w->dc != nullptr;
}

void record_free(WinPrinter* w);

// A failed open leaves nothing behind: the device closes no driver that did
// not open.
int open_failed(WinPrinter* w, void** slot) {
    // Everything released here is the record's own: a record that shares its parent's printer
    // returns from printer_open before a failure can lead here.
    if (w->dc != nullptr) DeleteDC(w->dc);
    if (w->devmode != nullptr) GlobalFree(w->devmode);
    if (w->devnames != nullptr) GlobalFree(w->devnames);
    record_free(w);
    *slot = nullptr;
    return 1;
}

int printer_open(RwHandle device, void** slot, bool clipboard) {
    auto* w = new WinPrinter;
    w->device = device;
    w->clipboard = clipboard;
    *slot = w;
    // The output file takes precedence over the spool text.
    if (const char* out = text_query(device, RW_DQ_OUTPUT_FILE)) {
        w->output = out;
    } else if (const char* spool = text_query(device, RW_DQ_SPOOL)) {
        w->output = spool;
    }
    if (clipboard) {
        w->measure = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
        // With this mode and a scale of 1, font heights and text extents on the context are both
        // in twips.
        if (w->measure != nullptr) SetMapMode(w->measure, MM_TWIPS);
        w->scale_x = w->scale_y = 1;
        page_defaults(w);
        return 0;
    }
    const char* name = text_query(device, RW_DQ_PRINTER);
    void* parent = nullptr;
    rw_device_query(device, RW_DQ_PARENT_DATA, &parent);
    void* arg = nullptr;
    rw_device_query(device, RW_DQ_DRIVER_ARG, &arg);
    w->settings = static_cast<RwWinPrintSettings*>(arg);
    // Sharing the parent's printer borrows its context and handles and starts no document. A
    // device with an output path of its own needs a separate document, so it goes on to open the
    // printer itself.
    if (parent != nullptr && w->output.empty()) {
        w->parent = static_cast<WinPrinter*>(parent);
        w->dc = w->parent->dc;
        w->devmode = w->parent->devmode;
        w->devnames = w->parent->devnames;
        w->scale_x = w->parent->scale_x;
        w->scale_y = w->parent->scale_y;
        page_defaults(w);
        return 0;
    }
    // Settings kept from the print dialog come before the printer name. The record gets its own
    // copy of the DEVMODE, as page_apply writes into it while the settings go on belonging to the
    // request.
    if (w->settings != nullptr && w->settings->devnames != nullptr) {
        std::string driver, printer;
        DEVMODEA mode{};
        const bool have_mode = devmode_read(w->settings->devmode, &mode);
        if (devnames_read(w->settings->devnames, &driver, &printer)) {
            w->devmode = have_mode ? devmode_new(mode) : nullptr;
            w->dc = CreateDCA(driver.c_str(), printer.c_str(), nullptr, have_mode ? &mode : nullptr);
        }
    } else if (name != nullptr && name[0] != '?' && name[0] != '!') {
        char entry[256] = "";
        GetProfileStringA("devices", name, "", entry, sizeof entry);
        const std::string text = entry;
        // The profile entry reads "driver,port": "winspool,Ne00:" splits into the driver
        // "winspool" and the port "Ne00:". An empty entry means the printer is not known.
        const size_t comma = text.find(',');
        const std::string driver = text.substr(0, comma);
        const std::string port = comma == std::string::npos ? "" : text.substr(comma + 1);
        HANDLE handle = nullptr;
        std::string device_name = name;
        if (text.empty() || !OpenPrinterA(device_name.data(), &handle, nullptr)) {
            std::string context = "Printer: ";
            context.append(name, strnlen(name, 80));
            rw_error_context(RW_SLOT_EXTRA, context.c_str());
            rw_error(rw_code(1, RW_CTX_PLAIN, kPrinterError));
        } else {
            DEVMODEA mode{};
            // Fetches the printer's current defaults. Should that fail, devmode stays null, the
            // context is created with the driver's defaults and page settings are not written to
            // the printer.
            if (DocumentPropertiesA(nullptr, handle, device_name.data(), &mode, nullptr, DM_OUT_BUFFER) >= 0)
                w->devmode = devmode_new(mode);
            ClosePrinter(handle);
            if (port != "FILE" || !w->output.empty())
                w->dc = CreateDCA(driver.c_str(), name, nullptr, w->devmode != nullptr ? &mode : nullptr);
        }
    } else {
        const bool silent = !w->output.empty() || (name != nullptr && name[0] == '!');
        // A dialog the user cancels fails the open without a message. The error is raised just for
        // output to a path when no default printer exists.
        if (!dialog_choose(w, silent) && !w->output.empty() && CommDlgExtendedError() == PDERR_NODEFAULTPRN)
            rw_error(rw_code(1, RW_CTX_PLAIN, kNoDefaultPrinter));
    }
    if (w->dc == nullptr) return open_failed(w, slot);
    page_defaults(w);
    PageSettings* g = nullptr;
    rw_device_query(device, RW_DQ_PAGE, &g);
    if (g != nullptr) {
        // The conversion works on a copy, so the device's settings keep the units they were given
        // in.
        PageSettings twips = *g;
        rw_page_settings_to_twips(&twips, RW_DEFAULT_CHAR_WIDTH, RW_DEFAULT_LINE_HEIGHT);
        page_apply(w, twips);
    }
    // Read after page_apply, which may have reset the context, and before the first text is
    // measured.
    scales_compute(w);
    SetBkMode(w->dc, TRANSPARENT);
    DOCINFOA info{};
    info.cbSize = sizeof info;
    const char* title = text_query(device, RW_DQ_TITLE);
    info.lpszDocName = title != nullptr ? title : kDocumentName;
    info.lpszOutput = w->output.empty() ? nullptr : w->output.c_str();
    if (StartDocA(w->dc, &info) <= 0) {
        DeleteDC(w->dc);
        // Cleared so that open_failed does not delete the context a second time.
        w->dc = nullptr;
        return open_failed(w, slot);
    }
    w->document = true;
    return 0;
}

// Frees what belongs to the record alone in both drivers. The printer's context and handles are
// left to the callers, since they may be the parent's.
void record_free(WinPrinter* w) {
    if (w->measure != nullptr) DeleteDC(w->measure);
    fonts_free(w);
    delete w;
}

// Ends the clipboard's page: its metafile goes onto the clipboard as a
// metafile picture, replacing what the clipboard held.
int clipboard_page_end(WinPrinter* w) {
    if (!w->page_open || w->dc == nullptr) return 0;
    // Cleared first, so that closing the device after the page has ended does not end it again.
    w->page_open = false;
    HMETAFILE metafile = CloseMetaFile(w->dc);
    // CloseMetaFile ends the context and turns it into the metafile handle, so the old context
    // must not be used or deleted from here on.
    w->dc = nullptr;
    if (metafile == nullptr) return 1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(METAFILEPICT));
    auto* picture = block != nullptr ? static_cast<METAFILEPICT*>(GlobalLock(block)) : nullptr;
    if (picture == nullptr) {
        if (block != nullptr) GlobalFree(block);
        DeleteMetaFile(metafile);
        return 1;
    }
    // Lets the program that pastes the picture stretch it to a rectangle of its own.
    picture->mm = MM_ANISOTROPIC;
    picture->xExt = w->metafile_page.extent.cx;
    picture->yExt = w->metafile_page.extent.cy;
    picture->hMF = metafile;
    GlobalUnlock(block);
    if (!OpenClipboard(nullptr)) {
        // Until the clipboard is open the metafile and the block are still this function's, and
        // freeing the block does not free the metafile inside it.
        DeleteMetaFile(metafile);
        GlobalFree(block);
        return 1;
    }
    EmptyClipboard();
    SetClipboardData(CF_METAFILEPICT, block);
    CloseClipboard();
    return 0;
}

int printer_close(void** slot) {
    auto* w = static_cast<WinPrinter*>(*slot);
    *slot = nullptr;
    if (w == nullptr) return 0;
    int result = 0;
    if (w->clipboard) {
        result = clipboard_page_end(w);
    } else if (w->parent == nullptr) {
        if (w->dc != nullptr) {
            // The order matters: waiting text is drawn while the page is open, then the page ends,
            // then the document, and the context goes last.
            rw_text_place(nullptr, &w->placer, rw_device_position(w->device), 0, draw_run, w);
            if (w->page_open && EndPage(w->dc) <= 0) result = 1;
            if (w->document && EndDoc(w->dc) <= 0) result = 1;
            DeleteDC(w->dc);
        }
        if (w->devmode != nullptr) GlobalFree(w->devmode);
        // A device on its parent's printer ends just a page it left open. The document, context
        // and handles stay with the parent.
        if (w->devnames != nullptr) GlobalFree(w->devnames);
    } else if (w->page_open && w->dc != nullptr) {
        rw_text_place(nullptr, &w->placer, rw_device_position(w->device), 0, draw_run, w);
        if (EndPage(w->dc) <= 0) result = 1;
    }
    record_free(w);
    return result;
}

int begin_page(WinPrinter* w, const PageSettings* given) {
    w->page = *given;
    // A page without a size of its own has the device's.
    PageSettings* device_page = nullptr;
    rw_device_query(w->device, RW_DQ_PAGE, &device_page);
    if (device_page != nullptr && (w->page.width <= 0 || w->page.height <= 0)) {
        PageSettings twips = *device_page;
        rw_page_settings_to_twips(&twips, RW_DEFAULT_CHAR_WIDTH, RW_DEFAULT_LINE_HEIGHT);
        w->page.width = twips.width;
        w->page.height = twips.height;
    }
    const PageSettings* g = &w->page;
    // Starts the page with an empty line, so that nothing placed on the page before affects it.
    rw_text_placer_reset(&w->placer);
    if (w->clipboard) {
        w->dc = CreateMetaFileA(nullptr);
        if (w->dc == nullptr) return 1;
        // The picture covers the area inside the margins. Letter with margins of 360 twips gives
        // 12240 - 720 = 11520 by 15840 - 720 = 15120, and landscape swaps these to 15120 by 11520.
        int cx = g->width - g->left - g->right;
        int cy = g->height - g->top - g->bottom;
        if (g->orientation == 1) std::swap(cx, cy);
        w->metafile_page = RwWinMetafilePage{};
        // Kept for the end of the page, which writes it into the clipboard picture, and for
        // charts, which have to restore this window after their own records.
        w->metafile_page.extent = {cx, cy};
        SetWindowOrgEx(w->dc, 0, 0, nullptr);
        SetWindowExtEx(w->dc, cx, cy, nullptr);
        SetBkMode(w->dc, TRANSPARENT);
        w->offset_x = w->offset_y = 0;
        w->page_open = true;
        return 0;
    }
    if (w->dc == nullptr) return 1;
    // Has to come before StartPage. A device on its parent's printer leaves paper and orientation
    // as the parent set them.
    if (w->parent == nullptr) page_apply(w, *g);
    scales_compute(w);
    w->offset_x = static_cast<int>(g->left * w->scale_x);
    w->offset_y = static_cast<int>(g->top * w->scale_y);
    if (StartPage(w->dc) <= 0) return 1;
    // Set again for the new page because a reset of the context may have lost the mode chosen at
    // open; without it texts would paint their background over what lies below.
    SetBkMode(w->dc, TRANSPARENT);
    w->page_open = true;
    return 0;
}

int end_page(WinPrinter* w) {
    // Has to run before the page ends: both ways of ending it make the context unusable for
    // further text on this page.
    rw_text_place(nullptr, &w->placer, rw_device_position(w->device), 0, draw_run, w);
    if (w->clipboard) return clipboard_page_end(w);
    if (!w->page_open || w->dc == nullptr) return 0;
    w->page_open = false;
    return EndPage(w->dc) <= 0 ? 1 : 0;
}

int driver_common(RwHandle device, int op, void* arg, bool clipboard) {
    switch (op) {
    // Open and close get the address of the driver's data slot as their argument, so they are
    // served before the record is looked up; during an open there is none yet.
    case RW_DRV_OPEN: return printer_open(device, static_cast<void**>(arg), clipboard);
    case RW_DRV_CLOSE: return printer_close(static_cast<void**>(arg));
    default: break;
    }
    WinPrinter* w = printer_of(device);
    // Without a record or an argument the page operations fail and the others count as done. The
    // test relies on the numeric order of the operation codes from RW_DRV_END_BAND to RW_DRV_ITEM.
    if (w == nullptr || arg == nullptr) return op >= RW_DRV_END_BAND && op <= RW_DRV_ITEM ? 1 : 0;
    switch (op) {
    case RW_DRV_END_BAND: return rw_text_place(nullptr, &w->placer, rw_device_position(device), 0, draw_run, w);
    case RW_DRV_END_PAGE: return end_page(w);
    case RW_DRV_BEGIN_PAGE: return begin_page(w, static_cast<const PageSettings*>(arg));
    case RW_DRV_ITEM: return output_item(w, static_cast<OutputItem*>(arg));
    case RW_DRV_PREPARE_TEXT: {
        auto* item = static_cast<OutputItem*>(arg);
        // Settles the run's font before it is measured and drawn; an item without a run is left
        // alone.
        if (auto* run = static_cast<TextRun*>(item->payload)) rw_device_font(device, run, kDeviceFontFamily);
        return 0;
    }
    default: return 0;
    }
}

// ---- The print dialog of a printer request -----------------------------------------------

int settings_free(PrinterRequest* request) {
    auto* s = static_cast<RwWinPrintSettings*>(request->settings);
    if (s == nullptr) return 0;
    if (s->devnames != nullptr) GlobalFree(s->devnames);
    if (s->devmode != nullptr) GlobalFree(s->devmode);
    delete s;
    // A second call finds nothing and returns at once.
    request->settings = nullptr;
    return 0;
}

// Returns 1 when the user accepted and 0 when not. The request's page range, flags and texts
// change just on acceptance.
int print_dialog(PrinterRequest* request) {
    auto* s = static_cast<RwWinPrintSettings*>(request->settings);
    // The request's paper, orientation and duplex go into its DEVMODE.
    if (s != nullptr && s->devmode != nullptr) {
        DEVMODEA mode{};
        if (devmode_read(s->devmode, &mode)) {
            PageSettings page;
            rw_page_settings_clear(&page);
            page.unit_flags = 0;
            rw_page_settings_parse(&page, request->orientation, request->duplex, request->paper, nullptr, nullptr,
                                   nullptr, nullptr);
            rw_page_settings_to_twips(&page, RW_DEFAULT_CHAR_WIDTH, RW_DEFAULT_LINE_HEIGHT);
            if (page.width <= 0 || page.height <= 0) {
                // A size that is not known becomes -1, which makes rw_win_devmode_write leave the
                // printer's paper as it is.
                page.width = -1;
                page.height = -1;
            }
            if (rw_win_devmode_write(&mode, page, (mode.dmFields & DM_DUPLEX) != 0)) devmode_store(s->devmode, mode);
        }
    }
    PRINTDLGA pd{};
    pd.lStructSize = sizeof pd;
    pd.hDevMode = s != nullptr ? global_copy(s->devmode) : nullptr;
    pd.hDevNames = s != nullptr ? global_copy(s->devnames) : nullptr;
    pd.nCopies = 1;
    const int count = request->count > 0 ? request->count : 1;
    pd.nMinPage = 1;
    pd.nMaxPage = static_cast<WORD>(count);
    // Keeps the range inside 1 to count, with the last page not before the first. With count 10, a
    // request from 12 to 3 becomes 10 to 10, and one from 4 without an end becomes 4 to 10.
    int from = request->from > 0 ? request->from : 1;
    if (from > count) from = count;
    // A range without its last page runs to the document's last page.
    int to = request->to > 0 ? request->to : count;
    if (to > count) to = count;
    if (to < from) to = from;
    pd.nFromPage = static_cast<WORD>(from);
    pd.nToPage = static_cast<WORD>(to);
    pd.Flags = PD_RETURNDC;
    if (request->code & PRQ_SETUP) pd.Flags |= PD_PRINTSETUP;
    if (request->code & PRQ_DEFAULT) {
        pd.Flags |= PD_RETURNDEFAULT;
        // PrintDlgA refuses PD_RETURNDEFAULT when handles are passed in, so the copies made above
        // go again.
        if (pd.hDevMode != nullptr) GlobalFree(pd.hDevMode);
        if (pd.hDevNames != nullptr) GlobalFree(pd.hDevNames);
        pd.hDevMode = pd.hDevNames = nullptr;
    }
    if (request->code & PRQ_TO_FILE) pd.Flags |= PD_PRINTTOFILE;
    // Without "all pages" the dialog opens on its page range.
    if (!(request->code & PRQ_ALL_PAGES)) pd.Flags |= PD_PAGENUMS;
    if (!PrintDlgA(&pd)) {
        // The handles in pd are copies, so a cancelled dialog leaves the stored settings valid.
        if (pd.hDevMode != nullptr) GlobalFree(pd.hDevMode);
        if (pd.hDevNames != nullptr) GlobalFree(pd.hDevNames);
        return 0;
    }
    // The context is not needed here: a later device creates its own from the stored names and
    // DEVMODE.
    if (pd.hDC != nullptr) DeleteDC(pd.hDC);
    if (s == nullptr) {
        s = new RwWinPrintSettings;
        request->settings = s;
    }
    // The dialog's handles replace the old ones and now belong to the settings, until
    // settings_free or the next accepted dialog frees them.
    if (s->devmode != nullptr) GlobalFree(s->devmode);
    if (s->devnames != nullptr) GlobalFree(s->devnames);
    s->devmode = pd.hDevMode;
    s->devnames = pd.hDevNames;
    request->from = pd.nFromPage;
    request->to = pd.nToPage;
    // Both flags are rebuilt from the dialog's answer. The dialog knows a page range where the
    // request knows "all pages", so the sense is reversed.
    request->code &= ~(PRQ_TO_FILE | PRQ_ALL_PAGES);
    if (pd.Flags & PD_PRINTTOFILE) request->code |= PRQ_TO_FILE;
    if (!(pd.Flags & PD_PAGENUMS)) request->code |= PRQ_ALL_PAGES;
    DEVMODEA mode{};
    if (devmode_read(s->devmode, &mode)) {
        // The request owns its paper text, so the old one is freed and the new one copied out of
        // the temporary string.
        rw_free(request->paper);
        request->paper = rw_strndup(rw_win_devmode_paper(mode).c_str(), -1);
        request->orientation = mode.dmOrientation == DMORIENT_LANDSCAPE ? 1 : 0;
        if (mode.dmFields & DM_DUPLEX)
            request->duplex = mode.dmDuplex == DMDUP_VERTICAL ? 3 : mode.dmDuplex == DMDUP_HORIZONTAL ? 2 : 1;
    }
    return 1;
}

}  // namespace

int rw_win_paper_code(int width, int height) {
    for (const Paper& p : kPapers) {
        int w = 0, h = 0;
        if (!paper_twips(p.text, &w, &h)) continue;
        // The two differences together may reach 4 twips, which absorbs the rounding of millimetre
        // sizes. Where papers share a size the first entry wins: 12240 by 15840 gives code 1,
        // although codes 2 and 18 have that size too. Width and height are not exchanged, so 11 x
        // 17in and 17 x 11in stay different papers.
        if (std::abs(w - width) + std::abs(h - height) < 5) return p.code;
    }
    return 0;
}

// Null for a code outside the table, among them the 0 that rw_win_devmode_write stores for a
// custom size; callers then use the DEVMODE's length and width.
const char* rw_win_paper_text(int code) {
    for (const Paper& p : kPapers)
        if (p.code == code) return p.text;
    return nullptr;
}

bool rw_win_devmode_write(DEVMODEA* mode, const PageSettings& page, bool duplex_capable) {
    // Kept to tell whether the settings changed; page_apply resets the device context on that
    // answer.
    const DEVMODEA before = *mode;
    if (page.width > 0 && page.height > 0) {
        const int code = rw_win_paper_code(page.width, page.height);
        if (code != 0) {
            mode->dmPaperSize = static_cast<short>(code);
            mode->dmFields |= DM_PAPERSIZE;
            // A named paper must not be overridden by a custom size left from an earlier page.
            mode->dmFields &= ~(DM_PAPERLENGTH | DM_PAPERWIDTH);
        } else {
            mode->dmPaperSize = 0;
            // Twips to tenths of a millimetre: 5760 twips, 4 inches, give 5760 * 254 / 1440 =
            // 1016.
            mode->dmPaperLength = static_cast<short>(page.height * 254L / 1440);
            mode->dmPaperWidth = static_cast<short>(page.width * 254L / 1440);
            mode->dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
        }
    }
    // Other values, such as the -1 of an unset orientation, leave the printer's choice alone.
    if (page.orientation == 0 || page.orientation == 1) {
        mode->dmOrientation = page.orientation == 1 ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
        mode->dmFields |= DM_ORIENTATION;
    }
    // DM_DUPLEX is not added to the fields here, because both callers pass true just when it is
    // already there.
    if (duplex_capable && page.duplex >= 1 && page.duplex <= 3) {
        mode->dmDuplex = page.duplex == 1 ? DMDUP_SIMPLEX : page.duplex == 2 ? DMDUP_HORIZONTAL : DMDUP_VERTICAL;
    }
    return std::memcmp(&before, mode, sizeof before) != 0;
}

std::string rw_win_devmode_paper(const DEVMODEA& mode) {
    if (const char* text = rw_win_paper_text(mode.dmPaperSize)) return text;
    char text[64];
    // The fields hold tenths of a millimetre, so 1016 by 1524 reads "101.6 x 152.4 mm (Printer)".
    std::snprintf(text, sizeof text, "%.1f x %.1f mm (Printer)", mode.dmPaperWidth / 10.0, mode.dmPaperLength / 10.0);
    return text;
}

int rw_win_charset_of_code_page(unsigned code_page) {
    static const struct {
        unsigned page;
        int charset;
    } kSets[] = {{874, 222},  {932, 128},  {936, 134},  {949, 129},  {950, 136},  {1250, 238}, {1251, 204},
                 {1253, 161}, {1254, 162}, {1255, 177}, {1256, 178}, {1257, 186}, {1252, 0}};
    for (const auto& s : kSets)
        if (s.page == code_page) return s.charset;
    // A code page outside the table leaves the choice to the font mapper. This value and those in
    // the table fit the single byte run_font stores them in.
    return DEFAULT_CHARSET;
}

int rw_windows_driver(RwHandle device, int op, void* arg) {
    // The two request operations take a PrinterRequest and need no open device, so they are
    // handled before the driver data is looked up.
    if (op == RW_WIN_PRINT_DIALOG) return arg != nullptr ? print_dialog(static_cast<PrinterRequest*>(arg)) : 0;
    if (op == RW_WIN_SETTINGS_FREE) return arg != nullptr ? settings_free(static_cast<PrinterRequest*>(arg)) : 0;
    return driver_common(device, op, arg, false);
}

int rw_clipboard_driver(RwHandle device, int op, void* arg) {
    // Ends a band without needing an argument, and a device without a record counts as done, where
    // driver_common would report a failure in both cases.
    if (op == RW_DRV_END_BAND) {
        WinPrinter* w = printer_of(device);
        return w != nullptr ? rw_text_place(nullptr, &w->placer, rw_device_position(device), 0, draw_run, w) : 0;
    }
    return driver_common(device, op, arg, true);
}
