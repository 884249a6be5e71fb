// Palettes as kept entries: the display is true colour, so realizing changes
// nothing and the system palette is empty. A PALETTEINDEX colour draws the
// entry of the palette selected into the device context.
#include <algorithm>
#include <climits>

#include "draw/objects.h"

namespace ws {

namespace {
Palette* palette_of(HPALETTE h) { return gdi_of<Palette>(h, Kind::palette); }
constexpr UINT kMaxEntries = 65535;
}  // namespace

// The top byte of the colour picks the path: 0x01 means the low 16 bits index the context's
// palette, and with any other value that byte is dropped and the low 24 bits are converted as a
// plain colour. So 0x01000002 draws entry 2.
uint32_t colour_pixel(const Dc* dc, COLORREF c) {
    const unsigned kind = c >> 24;
    if (kind == 0x01) {
        const Palette* p = dc != nullptr ? palette_of(dc->state.palette) : nullptr;
        const size_t index = c & 0xFFFF;
        // With no context, no valid palette or an index past the last entry, the pixel is 0, which
        // is black.
        if (p == nullptr || index >= p->entries.size()) return 0;
        const PALETTEENTRY& e = p->entries[index];
        // Red goes to bits 16-23 and blue to the low byte, so an entry of 255, 128, 0 gives
        // 0xFF8000; peFlags plays no part.
        return (static_cast<uint32_t>(e.peRed) << 16) | (e.peGreen << 8) | e.peBlue;
    }
    return pixel_of(c & 0xFFFFFF);
}

}  // namespace ws

using namespace ws;

extern "C" {

HPALETTE CreatePalette(const LOGPALETTE* palette) {
    if (palette == nullptr || palette->palNumEntries == 0) return nullptr;
    auto p = std::make_unique<Palette>();
    // The entries are copied, so the caller may free its LOGPALETTE after the call.
    p->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    return gdi_add<HPALETTE>(std::move(p));
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* out) {
    const Palette* p = palette_of(palette);
    if (p == nullptr) return 0;
    // A null buffer asks for the size: the full entry count comes back, whatever start and count
    // are.
    if (out == nullptr) return static_cast<UINT>(p->entries.size());
    if (start >= p->entries.size()) return 0;
    // The check on start must come first, as this unsigned subtraction would wrap for a start past
    // the end. With 16 entries, start 10 and count 20, n is 6.
    const UINT n = std::min<UINT>(count, static_cast<UINT>(p->entries.size()) - start);
    std::copy(p->entries.begin() + start, p->entries.begin() + start + n, out);
    return n;
}

UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
    Palette* p = palette_of(palette);
    if (p == nullptr || entries == nullptr || start >= p->entries.size()) return 0;
    const UINT n = std::min<UINT>(count, static_cast<UINT>(p->entries.size()) - start);
    std::copy(entries, entries + n, p->entries.begin() + start);
    return n;
}

BOOL ResizePalette(HPALETTE palette, UINT count) {
    Palette* p = palette_of(palette);
    if (p == nullptr || count == 0 || count > kMaxEntries) return FALSE;
    // Growing appends black entries and shrinking drops the tail; entries that remain keep their
    // index.
    p->entries.resize(count, PALETTEENTRY{0, 0, 0, 0});
    return TRUE;
}

UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF colour) {
    const Palette* p = palette_of(palette);
    if (p == nullptr || p->entries.empty()) return CLR_INVALID;
    const int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    UINT best = 0;
    long best_distance = LONG_MAX;
    for (size_t i = 0; i < p->entries.size(); ++i) {
        const PALETTEENTRY& e = p->entries[i];
        // Squared distance ranks the same as true distance, so no root is taken; the largest
        // value, 3 * 255 * 255 = 195075, fits easily. For 100, 100, 100, black scores 30000 and
        // white 72075, so black wins.
        const long d = (e.peRed - r) * (e.peRed - r) + (e.peGreen - g) * (e.peGreen - g) + (e.peBlue - b) * (e.peBlue - b);
        // The lower index wins a tie.
        if (d < best_distance) {
            best_distance = d;
            best = static_cast<UINT>(i);
        }
    }
    return best;
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL) {
    Dc* d = gdi_of<Dc>(dc, Kind::dc);
    if (d == nullptr || palette_of(palette) == nullptr) return nullptr;
    // A context with no palette set reports the stock default, which keeps null as the sign of
    // failure.
    HPALETTE old = d->state.palette != nullptr ? d->state.palette : static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    d->state.palette = palette;
    return old;
}

UINT RealizePalette(HDC) { return 0; }

// Zero means no entries were written; the caller's buffer is left untouched.
UINT GetSystemPaletteEntries(HDC, UINT, UINT, PALETTEENTRY*) { return 0; }

}  // extern "C"
