// The GDI object cache and fonts (see mwfonts.h).
#include "mswin/mwfonts.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <tuple>
#include <vector>

#include "mswin/mwcontext.h"
#include "mswin/mwfield.h"
#include "mswin/mwform.h"
#include "mswin/mwinit.h"
#include "mswin/mwlabel.h"
#include "mswin/mwwidgetsize.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/piform.h"
#include "pi/piindex.h"
#include "screens/fonts.h"

namespace {

// Shares GDI fonts and brushes by description and works out which font and which character cell
// the driver uses for an object. Two vectors sorted by description hold one handle per description
// with a reference count: acquiring creates on first use and counts up, releasing only counts
// down, and deletion waits for a purge or the final free. Font names are split into parts, matched
// against the display's fonts and turned into a LOGFONT that keys the cache. An object look-up
// tries the object, the driver hook, the object's form and last the default font that
// mw_fonts_init puts in the driver context. Enumeration collects from GDI first and calls back
// afterwards.
constexpr const char* kFontSection = "Ostrivans Fonts";
constexpr int kHookObjectFont = 1011;
constexpr double kMaxPoints = 100000;  // a size beyond any font's; keeps the tenths in an int
constexpr DWORD kDeviceFontType = 0x0002;  // a font of the device itself  // the driver hook's code: the font of an object
constexpr BYTE kProofQuality = 2;

// ---- The cache ----

auto font_key(const LOGFONTA& f) {
    // The string view points into f, so a key must not outlive the LOGFONT it was made from. The
    // view stops at the first NUL, so leftover bytes behind the face name do not split one font
    // into two entries. A difference in letter case does, because the names compare bytewise.
    return std::make_tuple(f.lfHeight, f.lfWidth, f.lfEscapement, f.lfOrientation, f.lfWeight, f.lfItalic,
                           f.lfUnderline, f.lfStrikeOut, f.lfCharSet, f.lfOutPrecision, f.lfClipPrecision,
                           f.lfQuality, f.lfPitchAndFamily,
                           std::string_view(f.lfFaceName, strnlen(f.lfFaceName, LF_FACESIZE)));
}
auto brush_key(const LOGBRUSH& b) { return std::make_tuple(b.lbStyle, b.lbColor, b.lbHatch); }

// An entry with no references stays in the cache and is handed out again by the next acquire,
// until a purge removes it. The metrics are filled in by mw_font_metrics on first demand and then
// hold for the life of the handle.
struct FontEntry {
    LOGFONTA description;
    HFONT handle;
    unsigned references = 0;
    bool measured = false;
    int average = 0, line_height = 0, widest = 0;
};
struct BrushEntry {
    LOGBRUSH description;
    HBRUSH handle;
    unsigned references = 0;
};

// No two entries share a description, because an insert happens only where the search found no
// equal key. The searches are binary, so the order must hold; a purge keeps it, as erase_if leaves
// the survivors in sequence.
std::vector<FontEntry> g_fonts;    // sorted by description
std::vector<BrushEntry> g_brushes;  // sorted by description

// Answers the first entry that is not less than f: either the match or the place to insert a new
// entry. Callers therefore have to check for the end and compare the keys again.
auto find_font(const LOGFONTA& f) {
    return std::lower_bound(g_fonts.begin(), g_fonts.end(), f,
                            [](const FontEntry& e, const LOGFONTA& k) { return font_key(e.description) < font_key(k); });
}
auto find_brush(const LOGBRUSH& b) {
    return std::lower_bound(g_brushes.begin(), g_brushes.end(), b, [](const BrushEntry& e, const LOGBRUSH& k) {
        return brush_key(e.description) < brush_key(k);
    });
}

// ---- Stock fonts ----

struct StockFont {
    const char* name;
    int id;
    // The second id that wc_stock_font_find hands out: ANSI_VAR_FONT gives 12 with 11 here,
    // ANSI_FIXED_FONT gives 11 for both.
    int fixed;
};
constexpr StockFont kStockFonts[] = {
    {"DEFAULT_GUI_FONT", 17, 16}, {"ANSI_FIXED_FONT", 11, 11},   {"ANSI_VAR_FONT", 12, 11},
    {"OEM_FIXED_FONT", 10, 10},   {"SYSTEM_FIXED_FONT", 16, 16}, {"SYSTEM_FONT", 13, 16},
};

// Answering 1 keeps GDI enumerating, so the vector ends up with the character set of each listed
// font, in GDI's order and with repeats.
int CALLBACK note_charset(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM data) {
    auto* sets = reinterpret_cast<std::vector<int>*>(data);
    sets->push_back(font->lfCharSet);
    return 1;
}

// The default font may be a stock font, which has no cache entry to keep its metrics in, so they
// are held here.
struct DefaultMetrics {
    bool measured = false;
    LOGFONTA font{};  // the default font they were measured for
    int average = 0, line_height = 0, widest = 0;
};
DefaultMetrics g_default_metrics;

// Selects the font into the frame's device context and puts the previous one back before the
// release, since a font that is still selected cannot be deleted properly. The line height
// includes at least one pixel of leading: a height of 16 gives 17 without external leading and 18
// with an external leading of 2.
void measure(HFONT font, int* average, int* line_height, int* widest) {
    HDC dc = GetDC(mw_context().frame);
    HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    *line_height = tm.tmHeight + (tm.tmExternalLeading != 0 ? tm.tmExternalLeading : 1);
    // The average is the larger of the width of "0" less the overhang and the font's own average,
    // so digits fit the cell: 8 against 6 gives 8.
    int zero = 0;
    GetCharWidthA(dc, '0', '0', &zero);
    *average = std::max(zero - tm.tmOverhang, static_cast<int>(tm.tmAveCharWidth));
    int widths[256] = {};
    GetCharWidthA(dc, 0, 255, widths);
    *widest = *std::max_element(std::begin(widths), std::end(widths));
    SelectObject(dc, previous);
    ReleaseDC(mw_context().frame, dc);
}

}  // namespace

// On a miss the new font goes in at the position the search gave, which keeps the order. When GDI
// cannot create the font nothing is added and null comes back, so there is nothing to release.
// Each successful call wants one mw_font_release with an equal description.
HFONT mw_font_acquire(const LOGFONTA& font) {
    auto at = find_font(font);
    if (at == g_fonts.end() || font_key(at->description) != font_key(font)) {
        HFONT made = CreateFontIndirectA(&font);
        if (made == nullptr) return nullptr;
        // The insert may move the vector's storage, so the iterator is taken again from its result
        // before the count is touched.
        at = g_fonts.insert(at, FontEntry{font, made});
    }
    ++at->references;
    return at->handle;
}

// Works from the description, not the handle. An unknown description, or one whose count is
// already zero, is ignored, so the unsigned count cannot wrap round. The handle stays valid until
// the next purge.
void mw_font_release(const LOGFONTA& font) {
    auto at = find_font(font);
    if (at != g_fonts.end() && font_key(at->description) == font_key(font) && at->references > 0) --at->references;
}

int mw_font_references(const LOGFONTA& font) {
    auto at = find_font(font);
    return at != g_fonts.end() && font_key(at->description) == font_key(font) ? static_cast<int>(at->references) : -1;
}

// Follows the same steps as mw_font_acquire, with style, colour and hatch as the key.
HBRUSH mw_brush_acquire(const LOGBRUSH& brush) {
    auto at = find_brush(brush);
    if (at == g_brushes.end() || brush_key(at->description) != brush_key(brush)) {
        HBRUSH made = CreateBrushIndirect(&brush);
        if (made == nullptr) return nullptr;
        at = g_brushes.insert(at, BrushEntry{brush, made});
    }
    ++at->references;
    return at->handle;
}

void mw_brush_release(const LOGBRUSH& brush) {
    auto at = find_brush(brush);
    if (at != g_brushes.end() && brush_key(at->description) == brush_key(brush) && at->references > 0)
        --at->references;
}

// The predicates delete the GDI object in the same step that condemns its entry, so no entry is
// left with a dead handle.
void mw_gdi_cache_purge() {
    std::erase_if(g_fonts, [](const FontEntry& e) {
        if (e.references != 0) return false;
        DeleteObject(e.handle);
        return true;
    });
    std::erase_if(g_brushes, [](const BrushEntry& e) {
        if (e.references != 0) return false;
        DeleteObject(e.handle);
        return true;
    });
}

// Pays no heed to the counts, so handles given out earlier are dead after this. The vectors are
// cleared so that a later acquire cannot find a deleted handle.
void mw_gdi_cache_free() {
    for (const FontEntry& e : g_fonts) DeleteObject(e.handle);
    for (const BrushEntry& e : g_brushes) DeleteObject(e.handle);
    g_fonts.clear();
    g_brushes.clear();
}

// The cache is ordered by description, so a handle has to be looked for entry by entry. A font
// that is not in the cache is measured on each call, as there is no entry to remember the result.
// Each of the three out pointers may be null.
void mw_font_metrics(HFONT font, int* average, int* line_height, int* widest) {
    int a = 0, h = 0, w = 0;
    auto cached = std::find_if(g_fonts.rbegin(), g_fonts.rend(), [font](const FontEntry& e) { return e.handle == font; });
    if (cached != g_fonts.rend() && cached->measured) {
        a = cached->average, h = cached->line_height, w = cached->widest;
    } else {
        measure(font, &a, &h, &w);
        if (cached != g_fonts.rend()) {
            cached->measured = true;
            cached->average = a, cached->line_height = h, cached->widest = w;
        }
    }
    if (average != nullptr) *average = a;
    if (line_height != nullptr) *line_height = h;
    if (widest != nullptr) *widest = w;
}

// ---- Names ---------------------------------------------------------------------------------

MwFontName mw_font_name_split(const char* name) {
    MwFontName parts;
    if (name == nullptr) return parts;
    std::string rest(name);
    // Takes suffixes off the end until one is not recognised; what remains is the face.
    // "Arial-10.5-bold" loses "bold", then "10.5" (size 105), and leaves "Arial". "MS-Sans" keeps
    // its dash, because "Sans" is no known suffix.
    for (;;) {
        const size_t dash = rest.rfind('-');
        if (dash == std::string::npos) break;
        const std::string suffix = rest.substr(dash + 1);
        // A trailing dash is dropped and ends the split, so "Arial-12-" gives the face "Arial-12"
        // and no size.
        if (suffix.empty()) {
            rest.erase(dash);
            break;
        }
        if (std::isdigit(static_cast<unsigned char>(suffix[0]))) {
            // Names are made with "." whatever the locale: read it so.
            double number = 0;
            const char* end = suffix.data() + suffix.size();
            const auto [stop, error] = std::from_chars(suffix.data(), end, number, std::chars_format::fixed);
            // The whole suffix has to be a number, so "12pt" stays part of the face. The bound is
            // checked before the conversion below, because converting a double that does not fit
            // an int is undefined.
            if (error != std::errc{} || stop != end || number > kMaxPoints) break;
            // Rounds to the nearest tenth: 10.25 becomes 102.5 + 0.5 and is stored as 103.
            parts.size = static_cast<int>(number * 10 + 0.5);
        } else if (suffix == "bold") {
            parts.bold = true;
        } else if (suffix == "italic") {
            parts.italic = true;
        } else if (suffix == "underline") {
            parts.underline = true;
        } else {
            break;
        }
        rest.erase(dash);
    }
    parts.face = rest;
    return parts;
}

// Writes the suffixes in one fixed order whatever order they were read in, so the parts of
// "Arial-bold-12" come back as "Arial-12-bold". A size of zero or less writes no suffix.
std::string mw_font_name_make(const MwFontName& parts) {
    std::string name = parts.face;
    if (parts.size > 0) {
        char size[32];
        if (parts.size % 10 != 0) {
            std::snprintf(size, sizeof size, "-%d.%d", parts.size / 10, parts.size % 10);
        } else {
            std::snprintf(size, sizeof size, "-%d", parts.size / 10);
        }
        // The cut at ten characters does not touch a size read by mw_font_name_split: its largest,
        // "-100000", has seven characters and "-99999.9" has eight.
        name += std::string(size).substr(0, 10);
    }
    if (parts.bold) name += "-bold";
    if (parts.italic) name += "-italic";
    if (parts.underline) name += "-underline";
    return name;
}

// Changes the LOGFONT it is given: height, italic and underline only when the name asks for them,
// weight, quality and character set on each success. The face is written before the display is
// asked about it, so when a face is missing the caller's LOGFONT has changed although the answer
// is 0.
int mw_font_parse_name(LOGFONTA* font, const char* name) {
    if (name == nullptr || *name == '\0') return 0;
    const MwFontName parts = mw_font_name_split(name);
    std::memset(font->lfFaceName, 0, sizeof font->lfFaceName);
    // The memset before this leaves a NUL behind the copied bytes, so a face that is too long is
    // cut but still terminated.
    std::memcpy(font->lfFaceName, parts.face.data(), std::min<size_t>(parts.face.size(), LF_FACESIZE - 1));
    // Without a screen context in the driver context a temporary information context is made. The
    // comparison after the enumeration tells the two apart, so the shared one is not deleted.
    HDC screen = mw_context().screen_context != nullptr ? mw_context().screen_context
                                                        : CreateICA("DISPLAY", nullptr, nullptr, nullptr);
    std::vector<int> sets;
    EnumFontsA(screen, font->lfFaceName, note_charset, reinterpret_cast<LPARAM>(&sets));
    if (screen != mw_context().screen_context) DeleteDC(screen);
    if (sets.empty()) return 0;
    int charset = sets.front();
    // When the first set listed is ANSI, the set of the system's code page is preferred if the
    // face has it, else 0 is used. With code page 1250 and a face that lists sets 0 and 238, the
    // result is 238.
    if (charset == ANSI_CHARSET) {
        CHARSETINFO info{};
        DWORD code_page = GetACP();
        // With TCI_SRCCODEPAGE the code page number itself travels in the pointer argument;
        // nothing is read through it.
        const int wanted = TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<uintptr_t>(code_page)), &info,
                                                TCI_SRCCODEPAGE)
                               ? static_cast<int>(info.ciCharset)
                               : 0;
        charset = std::find(sets.begin(), sets.end(), wanted) != sets.end() ? wanted : 0;
    }
    font->lfCharSet = static_cast<BYTE>(charset);
    font->lfQuality = kProofQuality;
    font->lfWeight = parts.bold ? FW_BOLD : FW_NORMAL;
    if (parts.size > 0) {
        HDC dc = GetDC(nullptr);
        const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
        ReleaseDC(nullptr, dc);
        // A negative height asks GDI for the character height without internal leading. For 12
        // points at 96 dots per inch this is 96 * 12 / 72 = 16, stored as -16.
        font->lfHeight = -(dpi * (parts.size / 10) / 72);
    }
    if (parts.italic) font->lfItalic = 1;
    if (parts.underline) font->lfUnderline = 1;
    return 1;
}

// Either out pointer may be null, and both targets stay untouched when the name is not found, so
// callers can preset them.
int wc_stock_font_find(const char* name, int* stock_id, int* fixed_id) {
    if (name == nullptr) return 0;
    for (const StockFont& s : kStockFonts) {
        if (strcasecmp(name, s.name) != 0) continue;
        if (stock_id != nullptr) *stock_id = s.id;
        if (fixed_id != nullptr) *fixed_id = s.fixed;
        return 1;
    }
    return 0;
}

// Stock names are tried before the alias table, and a stock handle goes straight to the driver
// context without entering the cache.
void mw_fonts_init() {
    DriverContext& c = mw_context();
    std::string name = mw_profile_string(kFontSection, "ApplicationFont", "");
    if (name.empty()) name = mw_profile_string(kFontSection, "SystemFont", "DEFAULT_GUI_FONT");
    int stock = 0;
    if (wc_stock_font_find(name.c_str(), &stock, nullptr) != 0) {
        c.default_font = static_cast<HFONT>(GetStockObject(stock));
        return;
    }
    // Any other name may be an alias of the font table.
    name = pi_alias_lookup(name.c_str(), pi_alias_table());
    LOGFONTA font{};
    if (mw_font_parse_name(&font, name.c_str()) != 0) {
        // The reference taken here is kept for as long as the font is the default. If the creation
        // fails the field is null, and default_font then falls back to the stock font.
        c.default_font = mw_font_acquire(font);
        return;
    }
    c.default_font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

namespace {

HFONT default_font() {
    return mw_context().default_font != nullptr ? mw_context().default_font
                                                : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// The default font's metrics, measured again when a start chose another
// default font.
const DefaultMetrics& default_metrics() {
    DefaultMetrics& m = g_default_metrics;
    // A handle value can come back for a different font, so the description decides whether the
    // kept metrics still fit. A difference in unused bytes behind the face name costs no more than
    // another measurement.
    LOGFONTA font{};
    GetObjectA(default_font(), sizeof font, &font);
    if (!m.measured || std::memcmp(&font, &m.font, sizeof font) != 0) {
        measure(default_font(), &m.average, &m.line_height, &m.widest);
        m.font = font;
        m.measured = true;
    }
    return m;
}

}  // namespace

int wc_default_font_cell_get(PiCellSize* out) {
    const DefaultMetrics& m = default_metrics();
    out->width = static_cast<int16_t>(m.average);
    out->height = static_cast<int16_t>(m.line_height);
    return 0;
}

// The string is static and settled on the first call, so the returned pointer stays good, and
// later changes to the profile are not seen.
const char* mw_application_font_name() {
    static std::string name;
    static bool read = false;
    if (!read) {
        read = true;
        name = mw_profile_string(kFontSection, "ApplicationFont", "");
        if (name.empty()) name = mw_profile_string(kFontSection, "SystemFont", "SYSTEM_FONT");
        if (wc_stock_font_find(name.c_str(), nullptr, nullptr) == 0) name = pi_alias_lookup(name.c_str(), pi_alias_table());
    }
    return name.c_str();
}

// The name is held as a copy, so it survives the writes to the descriptor further down. A
// descriptor without a face and with the name "Arial-bold-12" gets the face Arial, size 120, bold
// on and the other styles inherited, and its name becomes "Arial-12-bold".
int wc_font_alias_resolve(int descriptor, bool translate) {
    const char* face = nullptr;
    const char* given = nullptr;
    font_desc_get(descriptor, FONT_NAME, nullptr, &face);
    font_desc_get(descriptor, FONT_DEVICE, nullptr, &given);
    std::string name;
    bool used_default = false;
    if (given == nullptr || *given == '\0') {
        name = mw_application_font_name();
        used_default = true;
    } else {
        name = translate ? pi_alias_lookup(given, pi_alias_table()) : given;
    }
    const MwFontName parts = mw_font_name_split(name.c_str());
    if (face == nullptr || *face == '\0') {
        // A missing suffix means "inherit", not "off", so such a style can still come from
        // elsewhere.
        const auto style = [](bool on) { return on ? FONT_STYLE_ON : FONT_STYLE_INHERIT; };
        font_desc_set_list(descriptor, {{FONT_NAME, 0, parts.face.c_str()},
                                        {FONT_SIZE, parts.size, nullptr},
                                        {FONT_BOLD, style(parts.bold), nullptr},
                                        {FONT_ITALIC, style(parts.italic), nullptr},
                                        {FONT_UNDERLINED, style(parts.underline), nullptr}});
    }
    const std::string canonical = mw_font_name_make(parts);
    if (canonical != name) {
        font_desc_set(descriptor, FONT_DEVICE, 0, canonical.c_str());
    } else if (used_default) {
        // The name used was the application font's and not the descriptor's own, so it is not
        // stored there when it is already canonical.
        font_desc_set(descriptor, FONT_DEVICE, 0, nullptr);
    }
    return 0;
}

// ---- Look-ups by object --------------------------------------------------------------------

namespace {

// The font an object names itself (a font handle is its own font).
HFONT own_font(int kind, void* object) {
    if (object == nullptr) return nullptr;
    switch (kind) {
        case MW_OBJECT_FONT:
            return static_cast<HFONT>(object);
        case MW_OBJECT_ARRAY:
            return static_cast<MwArrayRecord*>(object)->font;
        case MW_OBJECT_ELEMENT: {
            // An element takes the font of the array record behind its display, and has none of
            // its own when there is no such record.
            auto* array = static_cast<MwArrayRecord*>(pi_display_array_driver_data(static_cast<PiFieldDisplay*>(object)));
            return array != nullptr ? array->font : nullptr;
        }
        case MW_OBJECT_LABEL:
            return static_cast<const MwLabelRecord*>(object)->font;
        default:
            return nullptr;
    }
}

// The font of the form that holds an object, for objects without their own.
HFONT fonts_form_font(int kind, void* object) {
    if (object == nullptr) return nullptr;
    const MwFormRecord* form = nullptr;
    switch (kind) {
        case MW_OBJECT_FORM:
            form = static_cast<const MwFormRecord*>(object);
            break;
        case MW_OBJECT_ELEMENT:
            form = mw_form_record(pi_form_of(2, object));
            break;
        case MW_OBJECT_ARRAY:
            form = mw_form_record(pi_form_of(1, static_cast<MwArrayRecord*>(object)->array));
            break;
        case MW_OBJECT_LABEL:
            form = static_cast<const MwLabelRecord*>(object)->form;
            break;
        default:
            break;
    }
    return form != nullptr ? form->font : nullptr;
}

}  // namespace

// A null object with MW_OBJECT_FONT is a valid question: the object and form steps both answer
// null, so the hook or the default font decides. Form records without a font rely on this for
// their cell size.
HFONT mw_object_font_get(int kind, void* object) {
    if (HFONT own = own_font(kind, object)) return own;
    DriverContext& c = mw_context();
    if (c.hook != nullptr) {
        struct {
            int kind;
            void* object;
        } request{kind, object};
        // The hook answers a handle as an int, which is sign-extended to pointer width; 0 means
        // that it leaves the choice to the steps below.
        if (const int answer = c.hook(kHookObjectFont, nullptr, &request); answer != 0)
            return reinterpret_cast<HFONT>(static_cast<intptr_t>(answer));
    }
    if (HFONT fallback = fonts_form_font(kind, object)) return fallback;
    return default_font();
}

int mw_font_metrics_of(int kind, void* object, int* average, int* line_height, int* widest) {
    HFONT font = mw_object_font_get(kind, object);
    if (font == nullptr) return -2;
    // The default font may lie outside the cache and would be measured on each call, so its
    // metrics come from the separate record. A font handle that was passed in explicitly goes
    // through mw_font_metrics even when it equals the default.
    if (font == default_font() && !(kind == MW_OBJECT_FONT && object != nullptr)) {
        const DefaultMetrics& m = default_metrics();
        if (average != nullptr) *average = m.average;
        if (line_height != nullptr) *line_height = m.line_height;
        if (widest != nullptr) *widest = m.widest;
        return 0;
    }
    mw_font_metrics(font, average, line_height, widest);
    return 0;
}

// ---- Enumeration ---------------------------------------------------------------------------

namespace {

struct FamilyWalk {
    std::vector<std::string> faces;
};

// Keeps GDI's order and skips a face that is already in the list. Both paths answer 1, so the walk
// covers all families.
int CALLBACK note_family(const LOGFONTA* font, const TEXTMETRICA*, DWORD type, LPARAM data) {
    auto* walk = reinterpret_cast<FamilyWalk*>(data);
    if ((type & kDeviceFontType) != 0) return 1;
    const std::string face(font->lfFaceName, strnlen(font->lfFaceName, LF_FACESIZE));
    if (std::find(walk->faces.begin(), walk->faces.end(), face) == walk->faces.end()) walk->faces.push_back(face);
    return 1;
}

struct SizeWalk {
    bool any = false;       // an entry was listed (the empty one too)
    bool scalable = false;
    int pixels_per_inch = 96;
    std::vector<int> sizes;  // tenths of a point
};

int CALLBACK note_size(const LOGFONTA*, const TEXTMETRICA* metrics, DWORD type, LPARAM data) {
    auto* walk = reinterpret_cast<SizeWalk*>(data);
    walk->any = true;
    if ((type & TRUETYPE_FONTTYPE) != 0 || (type & RASTER_FONTTYPE) == 0) {
        // Any size: one empty entry, and no need to look further.
        walk->scalable = true;
        return 0;
    }
    // The height without internal leading, in whole points, then in tenths. A height of 16 with 3
    // of leading at 96 pixels per inch is 13 * 72 / 96 = 9.75, which MulDiv rounds to 10, stored
    // as 100.
    const int size = MulDiv(metrics->tmHeight - metrics->tmInternalLeading, 72, walk->pixels_per_inch) * 10;
    if (std::find(walk->sizes.begin(), walk->sizes.end(), size) == walk->sizes.end()) walk->sizes.push_back(size);
    return 1;
}

// Calls the callback with a new descriptor per entry until it answers non-zero.
template <class Fill>
void offer(MwFontEnumProc callback, size_t count, Fill fill) {
    // A descriptor lives only for its own callback, so the callback has to copy what it wants to
    // keep. With a null callback no descriptor is made and the caller just counts. When no
    // descriptor can be had the entry is skipped, but later entries keep their index.
    for (size_t k = 0; k < count && callback != nullptr; ++k) {
        const int d = font_desc_new();
        if (d == 0) continue;
        fill(d, k);
        const int stop = callback(d, static_cast<int>(k));
        font_desc_drop(d);
        if (stop != 0) break;
    }
}

}  // namespace

int wc_font_enumerate(int descriptor, MwFontEnumProc callback) {
    HDC ic = mw_context().screen_context;
    HDC own = ic == nullptr ? CreateICA("DISPLAY", nullptr, nullptr, nullptr) : nullptr;
    if (own != nullptr) ic = own;
    int answer = 0;
    if (descriptor == 0) {
        FamilyWalk walk;
        EnumFontFamiliesA(ic, nullptr, note_family, reinterpret_cast<LPARAM>(&walk));
        offer(callback, walk.faces.size(),
              [&](int d, size_t k) { font_desc_set(d, FONT_NAME, 0, walk.faces[k].c_str()); });
        answer = static_cast<int>(walk.faces.size());
    } else {
        const char* given = nullptr;
        font_desc_get(descriptor, FONT_DEVICE, nullptr, &given);
        const MwFontName parts =
            mw_font_name_split(given != nullptr && *given != '\0' ? given : mw_application_font_name());
        SizeWalk walk;
        walk.pixels_per_inch = GetDeviceCaps(ic, LOGPIXELSY);
        // note_size divides by this value, so a device that reports none gets 96.
        if (walk.pixels_per_inch <= 0) walk.pixels_per_inch = 96;
        // note_size needs the metrics in pixels, which MM_TEXT gives. The context may be the
        // shared one, so its old mode is put back afterwards.
        const int mode = SetMapMode(ic, MM_TEXT);
        EnumFontsA(ic, parts.face.c_str(), note_size, reinterpret_cast<LPARAM>(&walk));
        if (mode != 0) SetMapMode(ic, mode);
        // A missing face and a scalable one both leave the list of sizes empty; the two flags tell
        // them apart.
        if (!walk.any) {
            answer = -1;
        } else if (walk.scalable) {
            answer = 0;
        } else {
            offer(callback, walk.sizes.size(), [&](int d, size_t k) {
                font_desc_set_list(d, {{FONT_NAME, 0, parts.face.c_str()}, {FONT_SIZE, walk.sizes[k], nullptr}});
            });
            answer = static_cast<int>(walk.sizes.size());
        }
    }
    if (own != nullptr) DeleteDC(own);
    return answer;
}
