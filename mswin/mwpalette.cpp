// The application palette (see mwpalette.h).
//
// The logical palette holds the reserved system colours first (the first
// and the last half of them, copied from the system palette), then the
// dynamic entries up to "last". Each entry has a use count: -1 taken (given
// a colour, no use counted yet), 0 free, n > 0 in use n times. A freed
// dynamic entry keeps its colour until a new colour takes it; the search for
// a free entry starts at the highest index that may be free.
#include "mswin/mwpalette.h"

#include <vector>

#include "mswin/mw3d.h"
#include "mswin/mwcontext.h"

namespace {

constexpr uint32_t kIndexTag = 0x01000000;
constexpr WORD kPaletteVersion = 0x300;
constexpr UINT kRedrawAll = RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN;
constexpr int kComplement = 0;  // mw_color_derive's mode: the hue turned half round

// A queued release keeps the colour value, not an index; whether it is a palette colour is decided
// only when the queue is worked off.
struct Pending {
    COLORREF colour;
    int complement;
};

struct Palette {
    HPALETTE handle = nullptr;
    std::vector<PALETTEENTRY> entries;  // the logical palette's entries, as set
    int size = 0;                       // the system palette's size
    int static_count = 0;
    // Equal to entries.size() - 1 whenever a palette exists; slot moves both together when it
    // appends an entry.
    int last = -1;
    int resolution = 8;                 // bits per primary the display tells apart
    // Sized for the whole system palette at creation, so an appended entry already has its count
    // of 0 here.
    std::vector<int32_t> uses;
    std::vector<Pending> pending;
};

Palette g_palette;
int g_highest_free = 0;  // 0: no free entry known
// Kept outside Palette, so freeing or rebuilding the palette does not lift a suspension.
bool g_counting_suspended = false;

int display_caps(int index) {
    HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    const int value = GetDeviceCaps(dc, index);
    DeleteDC(dc);
    return value;
}
UINT display_system_entries(UINT start, UINT count, PALETTEENTRY* out) {
    HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    const UINT got = GetSystemPaletteEntries(dc, start, count, out);
    DeleteDC(dc);
    return got;
}
// The true-colour display shows every colour as given.
COLORREF display_nearest(COLORREF colour) { return colour; }

constexpr MwPaletteDevice kDisplay = {display_caps, display_system_entries, display_nearest};
const MwPaletteDevice* g_device = &kDisplay;

int index_of(COLORREF colour) { return static_cast<int>(colour & 0xFFFF); }

COLORREF entry_rgb(const PALETTEENTRY& e) { return RGB(e.peRed, e.peGreen, e.peBlue); }

// Compares only the bits the display can show. With 6 bits per primary the shift is 2, so 128 and
// 131 both give 32 and match, while 132 gives 33 and does not.
bool matches(const PALETTEENTRY& e, int red, int green, int blue) {
    const int shift = 8 - g_palette.resolution;
    return (e.peRed >> shift) == (red >> shift) && (e.peGreen >> shift) == (green >> shift) &&
           (e.peBlue >> shift) == (blue >> shift);
}

// The highest free dynamic entry, or -1; the next search starts below it.
int free_entry() {
    // No free dynamic entry lies above g_highest_free: release_use raises the mark when it frees a
    // higher entry. The use count is still tested, because slot may have taken an entry back by
    // its colour without moving the mark.
    Palette& p = g_palette;
    for (int k = g_highest_free; k >= p.static_count && k > 0; --k) {
        if (k <= p.last && p.uses[static_cast<size_t>(k)] == 0) {
            g_highest_free = k - 1 >= p.static_count ? k - 1 : 0;
            return k;
        }
    }
    g_highest_free = 0;
    return -1;
}

// An entry for the colour: the nearest when it matches at the display's
// resolution, else a free or new entry taking the colour, else the nearest.
int slot(int red, int green, int blue) {
    Palette& p = g_palette;
    const COLORREF rgb = RGB(red, green, blue);
    // A failed call returns CLR_INVALID, which becomes -1 here and is caught by the range test
    // below.
    const int nearest = static_cast<int>(GetNearestPaletteIndex(p.handle, rgb));
    const bool usable = nearest >= 0 && nearest < static_cast<int>(p.entries.size());
    if (!usable || !matches(p.entries[static_cast<size_t>(nearest)], red, green, blue)) {
        int k = free_entry();
        // Freed entries are used up before the palette grows, and it never grows past the system
        // palette's size.
        if (k < 0 && static_cast<int>(p.entries.size()) < p.size &&
            ResizePalette(p.handle, static_cast<UINT>(p.entries.size() + 1))) {
            k = static_cast<int>(p.entries.size());
            p.entries.push_back(PALETTEENTRY{0, 0, 0, 0});
            p.last = k;
        }
        if (k >= 0) {
            const PALETTEENTRY e{static_cast<BYTE>(red), static_cast<BYTE>(green), static_cast<BYTE>(blue), 0};
            // The copy in entries changes only after GDI accepted the colour, so the two stay
            // equal; on failure the nearest entry serves instead.
            if (SetPaletteEntries(p.handle, static_cast<UINT>(k), 1, &e) == 1) {
                p.entries[static_cast<size_t>(k)] = e;
                p.uses[static_cast<size_t>(k)] = -1;
                return k;
            }
        }
    }
    if (!usable) return 0;
    // A freed entry whose old colour is wanted again is taken back here. Without the -1, count_use
    // would skip it and free_entry could give it to another colour.
    if (p.uses[static_cast<size_t>(nearest)] == 0) p.uses[static_cast<size_t>(nearest)] = -1;
    return nearest;
}

// An entry at 0 is left alone: only slot may take a free entry, by setting -1 first. The first
// counted use then turns -1 into 1, not 0, which would mean free.
void count_use(int index) {
    if (g_counting_suspended || index < 0 || index >= static_cast<int>(g_palette.uses.size())) return;
    int32_t& n = g_palette.uses[static_cast<size_t>(index)];
    if (n == -1) {
        n = 1;
    } else if (n > 0) {
        ++n;
    }
}

// Reserved entries are never released, whatever their count. An entry at -1 or 0 has no counted
// use to drop, so a surplus release cannot push a count below 0.
void release_use(int index) {
    Palette& p = g_palette;
    if (index < p.static_count || index > p.last) return;
    int32_t& n = p.uses[static_cast<size_t>(index)];
    if (n <= 0) return;
    if (--n == 0 && index > g_highest_free) g_highest_free = index;
}

COLORREF complement_of(COLORREF rgb) { return mw_color_derive(rgb, kComplement); }

}  // namespace

// Only the pointer is kept, so the device must outlive its use here.
void mw_palette_device_set(const MwPaletteDevice* device) { g_device = device != nullptr ? device : &kDisplay; }

COLORREF mw_nearest_color(COLORREF colour) { return g_device->nearest_color(colour); }

int mw_palette_create() {
    // This test comes before the old palette is freed, so on a display without palette support an
    // existing one stays as it was.
    if ((g_device->caps(RASTERCAPS) & RC_PALETTE) == 0) return -14;
    wc_palette_free();
    Palette& p = g_palette;
    // COLORRES covers all three primaries: 18 gives 6 bits each. Values outside 1 to 8 fall back
    // to 8, which keeps the shift in matches between 0 and 7.
    p.resolution = g_device->caps(COLORRES) / 3;
    if (p.resolution <= 0 || p.resolution > 8) p.resolution = 8;
    p.size = g_device->caps(SIZEPALETTE);
    if (p.size <= 0 || p.size > 256) return -1;
    p.static_count = g_device->caps(NUMRESERVED);
    if (p.static_count < 0 || p.static_count > p.size) p.static_count = 0;
    std::vector<PALETTEENTRY> system(static_cast<size_t>(p.size), PALETTEENTRY{0, 0, 0, 0});
    g_device->system_entries(0, static_cast<UINT>(p.size), system.data());
    // With 256 system entries and 20 reserved, half is 10: system entries 0 to 9 become logical 0
    // to 9, and 246 to 255 become 10 to 19.
    const int half = p.static_count / 2;
    p.entries.assign(system.begin(), system.begin() + half);
    p.entries.insert(p.entries.end(), system.begin() + (p.size - half), system.end());
    p.uses.assign(static_cast<size_t>(p.size), 0);
    p.last = static_cast<int>(p.entries.size()) - 1;
    // Set again from what was copied, since halving drops an odd one: 5 reserved entries give 2 +
    // 2 = 4. Dynamic entries start at this index.
    p.static_count = static_cast<int>(p.entries.size());
    // The layout CreatePalette takes: version, count, then 4 bytes per entry.
    std::vector<uint8_t> bytes;
    // Both words are written low byte first: 20 entries give 0, 3, 20, 0 and then 80 bytes of
    // colours.
    bytes.reserve(4 + 4 * p.entries.size());
    bytes.push_back(static_cast<uint8_t>(kPaletteVersion & 0xFF));
    bytes.push_back(static_cast<uint8_t>(kPaletteVersion >> 8));
    bytes.push_back(static_cast<uint8_t>(p.entries.size() & 0xFF));
    bytes.push_back(static_cast<uint8_t>(p.entries.size() >> 8));
    for (const PALETTEENTRY& e : p.entries) bytes.insert(bytes.end(), {e.peRed, e.peGreen, e.peBlue, e.peFlags});
    p.handle = CreatePalette(reinterpret_cast<const LOGPALETTE*>(bytes.data()));
    if (p.handle == nullptr) {
        g_palette = Palette{};
        return -7;
    }
    mw_context().palette = &g_palette;
    return 0;
}

int wc_palette_in_use() { return g_palette.handle != nullptr ? 1 : 0; }

HPALETTE wc_palette_handle() { return g_palette.handle; }

// The upper 16 bits must equal the tag exactly, so 0x01000005 is entry 5, while a plain RGB value
// has a top byte of 0 and fails.
bool mw_is_palette_index(COLORREF colour) { return (colour & 0xFFFF0000u) == kIndexTag; }

COLORREF wc_palette_rgb(int red, int green, int blue, int complement) {
    red &= 0xFF;
    green &= 0xFF;
    blue &= 0xFF;
    if (g_palette.handle == nullptr) return RGB(red, green, blue);
    const int k = slot(red, green, blue);
    count_use(k);
    if (complement != 0) {
        // The complement is taken from the colour stored in the entry, not the one asked for,
        // because wc_palette_color_release has only the entry to work it out from again.
        const COLORREF c = complement_of(entry_rgb(g_palette.entries[static_cast<size_t>(k)]));
        count_use(slot(GetRValue(c), GetGValue(c), GetBValue(c)));
    }
    return PALETTEINDEX(static_cast<WORD>(k));
}

COLORREF wc_palette_lookup(int red, int green, int blue) {
    Palette& p = g_palette;
    if (p.handle == nullptr) return static_cast<COLORREF>(-1);
    const UINT k = GetNearestPaletteIndex(p.handle, RGB(red & 0xFF, green & 0xFF, blue & 0xFF));
    // The range test also catches CLR_INVALID. An entry at -1 counts as in use; a freed one does
    // not, although it still holds its colour.
    if (k >= p.entries.size() || p.uses[k] == 0) return static_cast<COLORREF>(-1);
    return PALETTEINDEX(static_cast<WORD>(k));
}

COLORREF wc_palette_color(COLORREF colour) {
    const Palette& p = g_palette;
    if (p.handle == nullptr || !mw_is_palette_index(colour)) return colour;
    const int k = index_of(colour);
    if (k >= static_cast<int>(p.entries.size())) return 0;
    // Reserved entries have a valid colour even when nothing has counted them; a dynamic entry at
    // 0 has only a leftover one.
    if (k >= p.static_count && p.uses[static_cast<size_t>(k)] == 0) return 0;
    return entry_rgb(p.entries[static_cast<size_t>(k)]);
}

void wc_palette_color_use(COLORREF colour) {
    if (g_palette.handle != nullptr && mw_is_palette_index(colour)) count_use(index_of(colour));
}

void wc_palette_color_release(COLORREF colour, int complement) {
    if (g_palette.handle == nullptr || !mw_is_palette_index(colour)) return;
    const int k = index_of(colour);
    if (k >= static_cast<int>(g_palette.entries.size())) return;
    const COLORREF rgb = entry_rgb(g_palette.entries[static_cast<size_t>(k)]);
    release_use(k);
    if (complement != 0) {
        const COLORREF c = complement_of(rgb);
        // Only looks for the nearest entry; going through slot could take a new entry just to
        // release it.
        const UINT other = GetNearestPaletteIndex(g_palette.handle, c);
        if (other < g_palette.entries.size()) release_use(static_cast<int>(other));
    }
}

void wc_palette_release_later(COLORREF colour, int complement) {
    if (g_palette.handle == nullptr) return;
    g_palette.pending.push_back(Pending{colour, complement});
}

void wc_palette_release_pending() {
    std::vector<Pending> pending;
    // The queue is emptied in one step before the releases run, so each queued release is done
    // once.
    pending.swap(g_palette.pending);
    for (const Pending& p : pending) wc_palette_color_release(p.colour, p.complement);
}

// Affects count_use alone: entries are still assigned, staying at -1 if new, and releases still
// lower counts.
void wc_palette_counting_suspend(int flag) { g_counting_suspended = flag != 0; }

int wc_palette_use_count(int index) {
    if (g_palette.handle == nullptr || index < 0 || index >= static_cast<int>(g_palette.uses.size())) return 0;
    return g_palette.uses[static_cast<size_t>(index)];
}

// The palette stays selected in the context; the caller gets the previous one to put back.
HPALETTE wc_palette_select(HDC dc) {
    if (g_palette.handle == nullptr) return nullptr;
    HPALETTE previous = SelectPalette(dc, g_palette.handle, FALSE);
    RealizePalette(dc);
    return previous;
}

namespace {
BOOL CALLBACK redraw_window(HWND hwnd, LPARAM) {
    RedrawWindow(hwnd, nullptr, nullptr, kRedrawAll);
    return TRUE;
}
}  // namespace

int wc_palette_realize(HWND window) {
    if (g_palette.handle == nullptr || window == nullptr) return 0;
    HDC dc = GetDC(window);
    HPALETTE previous = SelectPalette(dc, g_palette.handle, FALSE);
    const UINT changed = RealizePalette(dc);
    // The window's own palette goes back before the context is released, so ours does not stay
    // selected in it.
    if (previous != nullptr) SelectPalette(dc, previous, FALSE);
    ReleaseDC(window, dc);
    if (changed == 0) return 0;
    // EnumWindows visits top-level windows only; the RDW_ALLCHILDREN flag in kRedrawAll carries
    // the redraw down to their children.
    EnumWindows(redraw_window, 0);
    return 1;
}

void wc_palette_changed(HWND changing, HWND own) {
    // Every window of the window layer belongs to this one thread: a change
    // made here is never realised again here, so realising cannot loop.
    (void)changing;
    (void)own;
}

void wc_palette_free() {
    if (g_palette.handle != nullptr) DeleteObject(g_palette.handle);
    // Queued releases are dropped without being run, as the counts they would lower go too. With a
    // null handle the other functions fall back to plain colours, so calling this twice is
    // harmless.
    g_palette = Palette{};
    g_highest_free = 0;
    // The context is cleared only if it points at this palette, so that it keeps no pointer to an
    // emptied one.
    if (mw_context().palette == &g_palette) mw_context().palette = nullptr;
}
