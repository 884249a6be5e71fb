// Page geometry, units and output items; see rwpage.h.
#include "report/rwpage.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>

#include "foundation/msgtable.h"
#include "report/rwgui.h"
#include "report/rwhtml.h"
#include "report/rwservice.h"

namespace {

// The margins of a page settings record with the shift of their unit bits.
struct LengthField {
    int32_t PageSettings::* field;
    int shift;
};

// The order left, right, top, bottom matches the texts array in rw_page_settings_parse, which
// pairs the two by index; reorder both together.
const LengthField kMargins[] = {
    {&PageSettings::left, RW_UNITS_LEFT},
    {&PageSettings::right, RW_UNITS_RIGHT},
    {&PageSettings::top, RW_UNITS_TOP},
    {&PageSettings::bottom, RW_UNITS_BOTTOM},
};

const char* skip_blanks(const char* text) {
    while (*text == ' ' || *text == '\t') ++text;
    return text;
}

// A decimal number as thousandths, truncated; the digits are read exactly so
// that 0.29 is 290. *end is set past the number. false without digits.
bool parse_thousandths(const char* text, long long* thousandths, const char** end) {
    const char* p = skip_blanks(text);
    int sign = 1;
    if (*p == '+' || *p == '-') {
        if (*p == '-') sign = -1;
        ++p;
    }
    // The decimal sign comes from the message table, but a point is accepted too: with a comma set
    // there, both "1,5" and "1.5" give 1500.
    const char decimal = msg_derived()->decimal;
    long long whole = 0;
    bool digits = false;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        if (whole < LLONG_MAX / 100) whole = whole * 10 + (*p - '0');
        digits = true;
        ++p;
    }
    long long fraction = 0;
    if (*p == decimal || *p == '.') {
        ++p;
        int places = 0;
        while (std::isdigit(static_cast<unsigned char>(*p))) {
            // Digits past the third place are consumed but not counted, so 0.2999 gives 299 and
            // *end still lands after the whole number.
            if (places < 3) fraction = fraction * 10 + (*p - '0');
            ++places;
            digits = true;
            ++p;
        }
        // Pads short fractions to three places: ".5" leaves 5 with one place read and becomes 500.
        for (; places < 3; ++places) fraction *= 10;
    }
    // A lone sign or decimal point is no number; the outputs stay untouched.
    if (!digits) return false;
    long long value = whole * 1000 + fraction;
    // Capped before the sign is applied, so that the callers' casts to int keep the value: 3000000
    // gives 2147483647 instead of wrapping.
    if (value > INT32_MAX) value = INT32_MAX;
    *thousandths = sign * value;
    *end = p;
    return true;
}

// A length text: thousandths and unit. false when it does not parse.
bool parse_length(const char* text, int* thousandths, int* unit) {
    // A null text counts as not parsed, which is how rw_page_settings_parse passes over margins
    // that were not given. The outputs are written on success alone.
    if (text == nullptr) return false;
    long long value = 0;
    const char* end = nullptr;
    if (!parse_thousandths(text, &value, &end)) return false;
    const int u = rw_unit_parse(end);
    if (u < 0) return false;
    *thousandths = static_cast<int>(value);
    *unit = u;
    return true;
}

void set_length(PageSettings* page, int32_t PageSettings::* field, int shift, int value, int unit) {
    page->*field = value;
    // Both old unit bits must be cleared before the new ones are set, or a change from inches (2)
    // to cells (1) would read back as millimetres (3). The unit must lie in 0 to 3, or it spills
    // into the neighbouring length's bits.
    page->unit_flags = (page->unit_flags & ~(3 << shift)) | (unit << shift);
}

int unit_of(const PageSettings* page, int shift) { return (page->unit_flags >> shift) & 3; }

void free_text_run(TextRun* run) {
    if (run == nullptr) return;
    rw_free(run->text);
    rw_free(run->font_name);
    rw_free(run);
}

}  // namespace

// The driver settings and web data pointers are overwritten with null and not freed, so whoever
// owns them must still hold them elsewhere or release them first.
void rw_page_settings_clear(PageSettings* page) {
    *page = PageSettings{};
    page->orientation = -1;
    page->duplex = -1;
    page->width = page->height = -1;
    page->left = page->right = page->top = page->bottom = -1;
    page->char_width = page->line_height = -1;
}

// Width and height are stored as seen in portrait, so orientation 1 swaps their roles: paper of
// 12240 by 15840 twips then has length 12240 and 15840 across. An orientation of -1 counts as
// portrait.
int rw_page_length(const PageSettings* page) { return page->orientation == 1 ? page->width : page->height; }

int rw_page_width_across(const PageSettings* page) { return page->orientation == 1 ? page->height : page->width; }

OutputItem* rw_item_new() { return static_cast<OutputItem*>(rw_alloc(sizeof(OutputItem))); }

void rw_picture_free(RwPicture* picture) {
    if (picture == nullptr) return;
    // A picture the Windows side holds is released through it.
    if (picture->flags & 2) rw_gui_call(RW_GUI_PICTURE_FREE, 0, picture);
    // Pixels held elsewhere must not reach rw_free below, so the pointer is dropped first. This
    // comes after the release call, which still gets the record with its pixels pointer in place.
    if (picture->flags & 1) picture->pixels = nullptr;
    rw_free(picture->palette);
    rw_free(picture->pixels);
    rw_free(picture);
}

void rw_item_free(OutputItem* item) {
    if (item == nullptr) return;
    // Web data goes before the payload test, so that an item without a payload still gives it up.
    webdata_free(static_cast<WebData*>(item->web_data));
    item->web_data = nullptr;
    if (item->payload == nullptr) return;
    // The flags decide which type the payload is cast to, so they must not change between filling
    // the payload and freeing it. A continuation's payload is freed as a text run as well.
    if (item->flags & (RW_ITEM_TEXT | RW_ITEM_CONTINUATION)) {
        free_text_run(static_cast<TextRun*>(item->payload));
    } else if (item->flags & RW_ITEM_PICTURE) {
        auto* picture = static_cast<RwPicturePayload*>(item->payload);
        rw_free(picture->name);
        rw_picture_free(picture->picture);
        rw_free(picture);
    } else if (item->flags & RW_ITEM_CHART) {
        auto* graph = static_cast<RwGraphPayload*>(item->payload);
        // Frees the memory of the name; the chart file it names is not removed here.
        rw_free(graph->name);
        rw_free(graph);
    } else {
        // Boxes end up here, as their payload owns no further memory.
        rw_free(item->payload);
    }
    item->payload = nullptr;
}

RwRect rw_item_rect(const OutputItem* item) {
    // Hundredths times twips per cell or line, widened so that the product cannot overflow: x 250
    // at 144 twips gives 360. The item's scales must be filled in beforehand, since a scale of 0
    // collapses the rectangle.
    const auto scale = [](int value, int per) { return static_cast<int>(static_cast<long long>(value) * per / 100); };
    // Of y, just the part within a line counts, as the callers add the band's position: y 350 at
    // 240 twips per line gives 120, not 840.
    return RwRect{scale(item->x, item->hscale), scale(item->y % 100, item->vscale), scale(item->width, item->hscale),
                  scale(item->height, item->vscale)};
}

void rw_page_default_margins(PageSettings* page, int value, int unit) {
    const struct {
        int32_t PageSettings::*length;
        int shift;
        int bit;
    } margins[] = {{&PageSettings::left, RW_UNITS_LEFT, RW_MARGIN_LEFT},
                   {&PageSettings::right, RW_UNITS_RIGHT, RW_MARGIN_RIGHT},
                   {&PageSettings::top, RW_UNITS_TOP, RW_MARGIN_TOP},
                   {&PageSettings::bottom, RW_UNITS_BOTTOM, RW_MARGIN_BOTTOM}};
    for (const auto& m : margins) {
        // A margin of 0 is a set margin and is kept; -1 alone means not set.
        if (page->*m.length != -1) continue;
        page->*m.length = value;
        // The unit is stored with the value so that a later rw_page_settings_to_twips treats it
        // rightly. The PDF driver passes 360 with the twips unit, whose bits are 0, and such a
        // value passes through that conversion unchanged.
        page->unit_flags = (page->unit_flags & ~(3 << m.shift)) | (unit << m.shift);
        page->defaulted |= m.bit;
    }
}

// ---- Units ------------------------------------------------------------------------

int rw_unit_parse(const char* text) {
    const char* p = skip_blanks(text);
    if (*p == '\0') return RW_UNIT_CELLS;
    const char a = static_cast<char>(std::toupper(static_cast<unsigned char>(p[0])));
    const char b = static_cast<char>(std::toupper(static_cast<unsigned char>(p[1])));
    // Two letters decide, and whatever follows them is ignored, so "inches" is accepted as well.
    if (a == 'I' && b == 'N') return RW_UNIT_INCHES;
    if (a == 'M' && b == 'M') return RW_UNIT_MM;
    // The letter must end the text, so that "CM" is refused rather than read as cells.
    if (a == 'C' && p[1] == '\0') return RW_UNIT_CELLS;
    return -1;
}

int rw_length_parse(const char* text, double* value, int* unit) {
    int thousandths = 0;
    int u = 0;
    if (!parse_length(text, &thousandths, &u)) return 1;
    *value = thousandths / 1000.0;
    *unit = u;
    return 0;
}

int rw_units_to_twips(int thousandths, int unit, int twips_per_cell) {
    // Keeps -1 as the mark of a length that is not set.
    if (thousandths <= 0) return thousandths;
    // Widened because the products outgrow an int from about 1491 inches on.
    const long long v = thousandths;
    switch (unit) {
    case RW_UNIT_CELLS: return static_cast<int>(v * twips_per_cell / 1000);
    case RW_UNIT_INCHES: return static_cast<int>(v * RW_TWIPS_PER_INCH / 1000);
    // An inch is 25.4 mm, hence 25400 thousandths: 210 mm gives 210000 * 1440 / 25400 = 11905,
    // truncated.
    case RW_UNIT_MM: return static_cast<int>(v * RW_TWIPS_PER_INCH / 25400);
    default: return thousandths;
    }
}

int rw_length_to_twips(const char* text, int twips_per_cell) {
    int thousandths = 0;
    int unit = 0;
    // A result of 0 does not tell a bad text from a length of zero. A negative length comes back
    // as unconverted thousandths: "-1 IN" gives -1000.
    if (!parse_length(text, &thousandths, &unit)) return 0;
    return rw_units_to_twips(thousandths, unit, twips_per_cell);
}

int rw_page_settings_parse(PageSettings* page, int orientation, int duplex, const char* size, const char* left,
                           const char* right, const char* top, const char* bottom) {
    page->orientation = orientation;
    page->duplex = duplex;
    int result = 0;
    if (size != nullptr) {
        long long width = 0;
        long long height = 0;
        const char* end = nullptr;
        // Stays -1 unless both numbers and the unit parse, and so doubles as the failure mark
        // tested below.
        int unit = -1;
        if (parse_thousandths(size, &width, &end)) {
            const char* x = end;
            while (*x != '\0' && *x != 'x' && *x != 'X') ++x;
            // Everything between the first number and the x is skipped, so the unit after the
            // second number holds for both: "8.5 x 11 IN" gives 8500 and 11000 in inches.
            if (*x != '\0' && parse_thousandths(x + 1, &height, &end)) unit = rw_unit_parse(end);
        }
        // A bad size leaves the width and height as they were, and the margins are still read.
        if (unit < 0) {
            result = 1;
        } else {
            set_length(page, &PageSettings::width, RW_UNITS_WIDTH, static_cast<int>(width), unit);
            set_length(page, &PageSettings::height, RW_UNITS_HEIGHT, static_cast<int>(height), unit);
        }
    }
    const char* texts[] = {left, right, top, bottom};
    for (int i = 0; i < 4; ++i) {
        int value = 0;
        int unit = 0;
        // A margin that does not parse keeps its earlier value and does not change the result, so
        // the record should have been cleared or filled before this call.
        if (parse_length(texts[i], &value, &unit)) set_length(page, kMargins[i].field, kMargins[i].shift, value, unit);
    }
    return result;
}

void rw_page_settings_to_twips(PageSettings* page, int char_width, int line_height) {
    const bool landscape = page->orientation == 1;
    const auto convert = [&](int32_t PageSettings::* field, int shift, int per_cell) {
        page->*field = rw_units_to_twips(page->*field, unit_of(page, shift), per_cell);
    };
    // In landscape the text runs down the paper's portrait width, so a width in cells counts lines
    // there: 80 cells are 11520 twips at 144 per character but 19200 at 240 per line.
    convert(&PageSettings::width, RW_UNITS_WIDTH, landscape ? line_height : char_width);
    convert(&PageSettings::height, RW_UNITS_HEIGHT, landscape ? char_width : line_height);
    convert(&PageSettings::left, RW_UNITS_LEFT, char_width);
    convert(&PageSettings::right, RW_UNITS_RIGHT, char_width);
    convert(&PageSettings::top, RW_UNITS_TOP, line_height);
    convert(&PageSettings::bottom, RW_UNITS_BOTTOM, line_height);
    // Must follow the conversions, which read these bits. Unit 0 now marks each length as twips,
    // so a second call leaves the lengths alone.
    page->unit_flags = 0;
    page->char_width = char_width;
    page->line_height = line_height;
}

// ---- Boxes ------------------------------------------------------------------------

int rw_box_segments(const OutputItem* item, int band_top, RwSegmentFn segment, void* data) {
    const auto* box = static_cast<const RwBox*>(item->payload);
    if (box == nullptr) return 1;
    const RwRect r = rw_item_rect(item);
    const int x = r.x;
    const int y = band_top + r.y;
    const int w = r.width;
    const int h = r.height;
    // Each kind picks edges of the rectangle, with y growing downwards. Kind 6 is top and right:
    // for x 360, y 0, width 1440 and height 240 it draws a horizontal rule at (360, 0) of 1440 and
    // a vertical one at (1800, 0) of 240. Where two rules are drawn, the first one's result is
    // dropped.
    switch (box->kind) {
    case 3: return segment(x, y + h, w, 1, data);
    case 4:
    case 10:
    case 11: return segment(x, y, h, 0, data);
    case 6: segment(x, y, w, 1, data); return segment(x + w, y, h, 0, data);
    case 7: segment(x, y, w, 1, data); return segment(x, y, h, 0, data);
    case 8: segment(x, y + h, w, 1, data); return segment(x + w, y, h, 0, data);
    case 9: segment(x, y, h, 0, data); return segment(x, y + h, w, 1, data);
    default: return 1;
    }
}

// ---- Text placement -----------------------------------------------------------------

namespace {

// Both ends are inclusive, so a span of 0 to 240 also touches an item that starts at 240.
bool touches(const TextPlacer::Span& span, int edge) { return edge >= span.top && edge <= span.top + span.height; }

// The smallest free space of the spans touching the top or bottom edge; 0
// when none does.
int smallest_free(const TextPlacer* placer, int top, int height) {
    bool found = false;
    int smallest = 0;
    for (const TextPlacer::Span& span : placer->spans) {
        if (!touches(span, top) && !touches(span, top + height)) continue;
        // The first match must replace the starting 0, which would otherwise win over every
        // positive value. Free space can be negative, when a text is wider than its rectangle.
        if (!found || span.free < smallest) smallest = span.free;
        found = true;
    }
    return smallest;
}

// Records a span for a rectangle: spans lying wholly inside its vertical
// range go.
void record_span(TextPlacer* placer, int top, int height, int free) {
    std::vector<TextPlacer::Span>& spans = placer->spans;
    // The new span replaces those it covers. A taller one stays and still limits its neighbours
    // through smallest_free: recording 0 to 240 drops an older 0 to 240 but keeps 0 to 480.
    std::erase_if(spans, [&](const TextPlacer::Span& s) {
        const int bottom = s.top + s.height;
        return s.top >= top && s.top <= top + height && bottom >= top && bottom <= top + height;
    });
    // Span holds free before height, the reverse of this function's parameters.
    spans.push_back({0, top, free, height});
}

// The two bits together mark a run that rw_text_place has dealt with already. RW_RUN_NO_DRAW alone
// suppresses the drawing but lets a deferred run still take part in the sharing of space.
constexpr int32_t kDrawn = RW_RUN_SPACE_USED | RW_RUN_NO_DRAW;

int draw_deferred(const TextPlacer::Deferred& d, RwDrawTextFn draw, void* data, int x) {
    return draw(x, d.y, d.text.c_str(), d.has_font ? d.font.c_str() : nullptr, d.size, d.flags, data);
}

int flush_line(TextPlacer* placer, RwDrawTextFn draw, void* data) {
    // The spans gathered from left to right describe space on the wrong side for this pass, which
    // pops the stack and so works from the right.
    placer->spans.clear();
    int result = 0;
    while (!placer->stack.empty()) {
        TextPlacer::Deferred d = std::move(placer->stack.back());
        placer->stack.pop_back();
        if ((d.flags & kDrawn) == kDrawn) {
            // A run already placed cannot move, so it offers no space to the run on its left.
            record_span(placer, d.rect.y, d.rect.height, 0);
            continue;
        }
        const int f = smallest_free(placer, d.rect.y, d.rect.height);
        if (!(d.flags & RW_RUN_NO_DRAW)) result = draw_deferred(d, draw, data, d.x + f);
        // The run on the left may use this run's own slack plus the distance it moved. With a last
        // run of slack 440, the floating run before it moves right by 440 and, with slack 100
        // itself, passes on 540.
        record_span(placer, d.rect.y, d.rect.height, f + d.remaining);
    }
    placer->spans.clear();
    return result;
}

}  // namespace

void rw_text_placer_reset(TextPlacer* placer) {
    placer->stack.clear();
    placer->spans.clear();
}

int rw_text_place(const OutputItem* item, TextPlacer* placer, int band_top, int width, RwDrawTextFn draw, void* data) {
    // Items of a line must come in from left to right, and this closing call must follow, or the
    // runs floating right are not drawn.
    if (item == nullptr) return flush_line(placer, draw, data);
    const auto* run = static_cast<const TextRun*>(item->payload);
    if (run == nullptr) return 0;
    RwRect rect = rw_item_rect(item);
    rect.y += band_top;
    // The slack between the rectangle and the measured text; a run marked as having its space used
    // offers none.
    const int s = (run->flags & RW_RUN_SPACE_USED) ? 0 : rect.width - width;
    int x = rect.x;
    const int y = rect.y;
    int remaining = 0;
    switch (item->placement) {
    case RW_PLACE_FLOAT_LEFT: {
        const int f = smallest_free(placer, rect.y, rect.height);
        // Moves left into the space its neighbours on that side left free, then hands that space
        // and its own slack on to the next item.
        x -= f;
        record_span(placer, rect.y, rect.height, f + s);
        break;
    }
    case RW_PLACE_CENTRE:
        x += s / 2;
        // Half the slack lies on each side of a centred text, and none of it is offered to
        // neighbours.
        record_span(placer, rect.y, rect.height, 0);
        break;
    case RW_PLACE_FLOAT_RIGHT:
    case RW_PLACE_RIGHT:
        x += s;
        record_span(placer, rect.y, rect.height, 0);
        // The text sits at the right end of its rectangle, so its slack lies on the left, where
        // flush_line can pass it on.
        remaining = s;
        break;
    default:
        x += item->offset * item->hscale;
        record_span(placer, rect.y, rect.height, s);
        break;
    }
    // Copies the strings, so that a deferred run does not depend on the item once this call
    // returns. The separate font flag keeps a null font name, meaning the device's font, apart
    // from an empty one.
    TextPlacer::Deferred d{run->flags,    run->size, run->font_name ? run->font_name : "", run->font_name != nullptr,
                           run->text ? run->text : "", x,  y, rect, remaining};
    int result = 0;
    // A run floating right has to wait, as the free space to its right is unknown until the line
    // ends. The others are drawn now but still stacked, so that flush_line sees them as obstacles.
    if (item->placement != RW_PLACE_FLOAT_RIGHT) {
        if (!(run->flags & RW_RUN_NO_DRAW)) result = draw_deferred(d, draw, data, x);
        d.flags |= kDrawn;
    }
    placer->stack.push_back(std::move(d));
    return result;
}

// ---- Pictures -----------------------------------------------------------------------

int rw_picture_pixel(const RwPicture* picture, int x, int y, uint8_t rgb[3]) {
    // Zeroed first, so that each failing return below leaves black.
    rgb[0] = rgb[1] = rgb[2] = 0;
    if (picture == nullptr || picture->pixels == nullptr || x < 0 || y < 0 || x >= picture->width ||
        y >= picture->height)
        return -1;
    const uint8_t* row = picture->pixels + static_cast<size_t>(y) * picture->bytes_per_row;
    if (picture->colours == 0 || picture->palette == nullptr) {
        // The whole triplet must fit in the row, which matters when bytes_per_row is shorter than
        // the width suggests.
        if (static_cast<long long>(x) * 3 + 3 > picture->bytes_per_row) return -1;
        std::memcpy(rgb, row + static_cast<size_t>(x) * 3, 3);
        return 0;
    }
    const int bits = picture->bits;
    // These sizes divide a byte evenly, so a pixel does not straddle two bytes.
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8) return -1;
    const long long bit = static_cast<long long>(x) * bits;
    if (bit / 8 >= picture->bytes_per_row) return -1;
    // The leftmost pixel sits in the highest bits: at 4 bits, x 2 is bit 8 and takes shift 4 in
    // byte 1, while x 3 is bit 12 and takes shift 0.
    const int shift = 8 - bits - static_cast<int>(bit % 8);
    const int index = (row[bit / 8] >> shift) & ((1 << bits) - 1);
    // An index can exceed a palette with fewer entries than the bits allow, such as 10 colours at
    // 4 bits.
    if (index >= picture->colours) return -1;
    std::memcpy(rgb, picture->palette + static_cast<size_t>(index) * 4, 3);
    return 0;
}
